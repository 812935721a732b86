// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The magnifier beside the pointer while a region is aimed at. The frozen screen is in
// device pixels; positions and placement are in view space (points, origin at the top-left
// corner of the screen, y down); the drawn image carries the device pixel ratio it is for.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Magnifier {

// Device pixels shown on each side of the one under the pointer: a square of 2·reach + 1.
constexpr int reach = 8;
// Points per enlarged device pixel.
constexpr int cellPoints = 8;
// The band under the enlarged pixels that holds the caption.
constexpr int captionPoints = 20;

// The magnifier's size in points: the enlarged square and the caption band.
QSizeF size();

// The device pixel under a pointer position (in points) at a device pixel ratio.
QPoint pixelAt(QPointF pointer, qreal dpr);

// The device pixels that make up the point under the pointer: what a selection edge there
// covers, outlined in the enlargement (one pixel at ratio 1, two by two at ratio 2).
QRect pointPixels(QPointF pointer, qreal dpr);

// The caption: the position in points from the top-left corner of the screen (as the
// guide's read-out gives it), then the colour of the pixel under the pointer as #RRGGBB.
QString caption(QPointF pointer, QColor colour);

// Draws the magnifier for a pointer position over the frozen screen: the device pixels
// around it enlarged, pixels off the screen dark, the point under the pointer outlined,
// the caption below in `font`. The image is size() points at ratio dpr.
QImage render(const QImage &frozen, QPointF pointer, qreal dpr, const QFont &font);

// Where the magnifier goes: above and to the right of the pointer, to its left near the
// right edge, below it near the top edge, always inside bounds.
QRectF placement(QPointF pointer, const QRectF &bounds);

// What a pointer move from one position to another repaints: both placements, grown by
// one point for antialiased edges.
QRectF moveDirtyRect(QPointF from, QPointF to, const QRectF &bounds);

} // namespace Magnifier
