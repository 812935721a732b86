// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Three spaces meet here. Layout: Qt's global screen space (logical pixels, top-left origin,
// y down), where regions are given. Native: each screen in the windowing system's own
// coordinates (ScreenInfo::nativeGeometry: X root-window device pixels on X11, the
// compositor's layout on Wayland). Overlay: one screen's points, origin at its bottom-left
// corner, y up (the overlay's selection).

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

// The arithmetic of the capture modes, apart from the grabs and the windows.
namespace CapturePlan {

// The screen holding the largest part of `region` (the first of equals); -1 when the region
// touches none of them.
int screenForRegion(const QRect &region, const QList<QRect> &screens);

// A layout rectangle within the screen `screen` (layout) as the overlay's selection there,
// clipped to the screen; and back.
QRectF layoutToOverlay(const QRect &region, const QRect &screen);
QRect overlayToLayout(const QRectF &selection, const QRect &screen);

// The pixels of a layout rectangle in the grab of the screen `screen` (layout), whose image
// is `pixels` large; clipped to the image.
QRect layoutToPixels(const QRect &region, const QRect &screen, QSize pixels);
// The pixels of a native rectangle (a window's frame on X11) in the grab of the screen whose
// native geometry is `native`; clipped to the image.
QRect nativeToPixels(const QRect &frame, const QRect &native, QSize pixels);

// Every screen in one picture. Each screen keeps its own pixels, unscaled, placed at its
// native position times the largest pixels-per-native-unit among the screens, relative to
// the top-left of them all: on X11 (native = device pixels) exactly the root window; on
// Wayland with mixed scales every screen at its layout position in the finest screen's
// pixels, a coarser screen filling the top-left of its place and black beside it. Returns
// each image's origin in the picture, in order, and the picture's size.
QList<QPoint> desktopOrigins(const QList<QRect> &native, const QList<QSize> &pixels, QSize *size);
// The picture itself (Format_RGB32, device pixel ratio 1); null when an image is null.
QImage composeDesktop(const QList<QImage> &images, const QList<QRect> &native);

} // namespace CapturePlan
