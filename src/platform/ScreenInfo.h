// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A value snapshot of one screen, taken on the main thread and safe to hand to the grab
// thread. `geometry` is in Qt's global space (device-independent pixels, top-left origin,
// y down); `nativeGeometry` is the same screen in the windowing system's own coordinates:
// X root-window device pixels on X11, the compositor's layout coordinates on Wayland.

#include <QRect>
#include <QString>

class QScreen;

struct ScreenInfo {
    QString name;
    QRect geometry;
    QRect nativeGeometry;
    qreal devicePixelRatio = 1.0;

    static ScreenInfo from(const QScreen *screen);
};
