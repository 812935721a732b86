// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pixels are device pixels; the image's device pixel ratio is its screen's.

#include <QImage>

#include <utility>

// One frozen screen as the platform hands it over: the pixels and, where the display server
// holds the same pixels on its side, the server's handle for them. The handle travels with
// the image because it lives exactly as long as the pixels do.
struct Grab {
    Grab() = default;
    // A grab of pixels that live only in this process (a copy, a file the fallback tool wrote).
    Grab(QImage pixels, quint32 pixmap = 0) : image(std::move(pixels)), serverPixmap(pixmap) {}

    // Format_RGB32 at the screen's native resolution, with the screen's device pixel ratio;
    // null when the screen could not be grabbed.
    QImage image;
    // X11: a pixmap of the root window's depth over the same shared memory as `image`, valid
    // while `image` or a copy sharing its pixels lives. A window that takes it as its
    // background is painted by the server the moment it maps. 0 where there is none (a copy
    // of the pixels, a server without shared pixmaps, any other platform).
    quint32 serverPixmap = 0;

    bool isNull() const { return image.isNull(); }
};
