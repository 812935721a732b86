// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Regions are in the tool's space: top-left origin, y down, in the windowing system's own
// units (X root-window device pixels; the compositor's layout coordinates under Wayland).

#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

class QUuid;

// The command line of the desktop's own screenshot tool for the fallback grab: a program
// and its arguments, run without a shell.
struct FallbackCommand {
    enum class Tool { grim, import };

    QString program;
    QStringList arguments;

    // The region of a target rectangle: x, y, width and height each cut toward zero.
    static QRect region(const QRectF &target);
    // grim's -g value, "X,Y WxH".
    static QString grimGeometry(const QRect &region);
    // ImageMagick's -crop value, "WxH+X+Y"; a negative offset is written with its minus sign.
    static QString importCrop(const QRect &region);
    // grim -g "X,Y WxH" FILE, or import -silent -window root -crop WxH+X+Y +repage FILE.
    static FallbackCommand make(Tool tool, const QString &program, const QRect &region, const QString &file);
    // folder + "/tsel-" + the id in upper case with hyphens + ".png".
    static QString temporaryFile(const QString &folder, const QUuid &id);
};
