// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rectangles are in global device pixels (X root-window coordinates, y down).

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

// What the window manager says of the windows on screen, reduced to what picking one under
// the pointer needs: each window's outer frame, bottom of the stack first.
namespace WindowFrames {

// The frame extents a window manager draws around a client (_NET_FRAME_EXTENTS).
struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Extents &) const = default;
};

// The outer frame of a client whose own area is `client`: grown by the extents.
QRect frame(const QRect &client, const Extents &extents);

// The frame of the topmost window containing `point`, or nothing when it is over none.
// `stacking` runs from the bottom of the stack to the top.
std::optional<QRect> frameAt(const QList<QRect> &stacking, QPoint point);

// A frame in the windowing system's device pixels as a rectangle of the overlay of one
// screen: `screenPixels` is that screen in the same pixels, `screenPoints` its size in
// points (overlay space: origin bottom-left, y up). Not clipped to the screen.
QRectF toOverlay(const QRect &frame, const QRect &screenPixels, QSizeF screenPoints);

} // namespace WindowFrames
