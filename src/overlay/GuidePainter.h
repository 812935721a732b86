// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveSettings.h"

// Draws the guide layer. The state is in overlay space (points, origin bottom-left, y up);
// the painter is in Qt's view space (origin top-left, y down, the same points). This is the
// one place where the guides' geometry is turned over.

#include "overlay/GuideState.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace GuidePainter {

// Shared styles, made once on first use.
struct Styles {
    QColor guide; // the brand's cobalt for dark backgrounds at 95 %
    QFont mono;   // read-out: the UI font (monospaced digits), 11 points, medium
    QFont brand;  // credit: the monospaced font, 10 points
};
const Styles &styles();

// The one-line hint shown before the first drag; `windows`: W can pick a window here.
// `space`: what Space does (the saving settings).
QString hintText(bool windows, SaveSettings::SpaceAction space = SaveSettings::SpaceAction::copyAndSave);
// Handles on the corners and edge midpoints of r (overlay space), each this many points wide.
inline constexpr qreal handleSide = 10;
QList<QRectF> handleRects(const QRectF &r);

// Draws everything the state asks for over a view of viewSize points, except the magnifier
// (the view draws it over the frozen screen). Returns where the plate went, in overlay
// space; a null rectangle when there is no pointer (and no plate).
QRectF paint(QPainter &painter, const GuideState &state, QSizeF viewSize, bool caretOn,
             const QString &credit);

} // namespace GuidePainter
