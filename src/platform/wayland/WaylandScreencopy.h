// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens come in Qt's global space; the images are each output's own pixels (device
// pixels, top-left origin), at the output's native resolution whatever its scale.

#include "platform/ScreenInfo.h"

#include <QImage>
#include <QList>
#include <QString>

// The grab of wlroots compositors (sway and its kin): the screencopy protocol, spoken on a
// connection of its own to the compositor, so it may run on any thread and never touches
// the connection Qt's windows live on. One frame per output, all asked for at once.
namespace WaylandScreencopy {

struct Result {
    // One image per screen asked for, in the same order: Format_RGB32 whose device pixel
    // ratio is its width over the screen's (1.5 on an output at scale 1.5, where Qt says 2),
    // or null for a screen that could not be copied.
    QList<QImage> images;
    // Why some or all screens gave nothing, for the log; empty when every screen was copied.
    QString error;
};

// Blocks the calling thread for the compositor's answers (at most `timeoutMs` overall).
// Outputs are matched to screens by name (xdg-output's name is what Qt calls the screen),
// else by their position in the layout.
Result grab(const QList<ScreenInfo> &screens, int timeoutMs = 3000);

// Whether the compositor of WAYLAND_DISPLAY offers the screencopy protocol; else `why`
// (when given) says what is missing.
bool available(QString *why = nullptr);

} // namespace WaylandScreencopy
