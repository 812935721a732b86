// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drawing of the captured image and its marks, on screen and for export. Every geometry here
// is in image coordinates: points of the captured region, origin top-left, y downward. The
// painter passed in must already map image points onto its device.

#include "canvas/Annotation.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <array>
#include <numbers>
#include <optional>

class MarkCache;
class QPainter;
class QPaintDevice;

namespace CanvasRenderer {

inline constexpr qreal penWidth = 4;
inline constexpr qreal highlightWidth = 18;
inline constexpr qreal highlightOpacity = 0.35;
inline constexpr qreal boxStrokeWidth = 4; // rectangle and ellipse
inline constexpr qreal rectRadius = 4;
inline constexpr qreal arrowShaftWidth = 4;
inline constexpr qreal arrowHeadLength = 18;
inline constexpr qreal arrowHeadAngle = std::numbers::pi / 7;
inline constexpr qreal arrowShaftEnd = 0.8 * arrowHeadLength; // 14.4 back from the tip
inline constexpr qreal textSize = 20;
inline constexpr qreal plateOpacity = 0.85;
inline constexpr qreal plateMarginX = 4;
inline constexpr qreal plateMarginY = 2;
inline constexpr qreal plateRadius = 4;
inline constexpr qreal numberDiameter = 28;
inline constexpr qreal numberOutline = 2;
inline constexpr qreal numberSize = 16.1;
inline constexpr qreal pixelBlock = 10;
inline constexpr qreal smallestPixelated = 2;

// The image's size in points: its pixel size divided by its device pixel ratio.
QSizeF pointSize(const QImage &image);

// The application font at `size` image points and `weight`, sized for text drawn on `device`
// (font sizes follow the device's logical DPI). Unhinted, so a note lays out the same on
// screen and in a 2x export.
QFont markFont(qreal size, QFont::Weight weight, const QPaintDevice *device);

// Paints the image (copying its pixels, no smoothing) and every mark: blur marks first, then
// the others in order, the mark in progress last; number marks show their position among the
// number marks. With a non-null `exposed`, marks whose bounds miss it are skipped: the
// painter's clip must then lie inside `exposed`, and the pixels come out as a full paint.
//
// Each placed mark is drawn alone into a transparent layer on whole device pixels and the
// layer is composited, so its pixels are the same whether the layer comes from `cache` or is
// made afresh (no cache, or one that cannot hold it), and the same on screen and in an
// export at the same device scale. The mark in progress and marks[*live] (a mark being
// dragged) are painted straight onto the device, as are all marks under a rotating or
// shearing transform, and pixelated boxes over an image with an alpha channel (they replace
// what lies below them).
void drawContent(QPainter &painter, const QImage &base, const QList<Annotation> &marks,
                 const Annotation *current = nullptr, const QRectF &exposed = QRectF(),
                 MarkCache *cache = nullptr, std::optional<int> live = std::nullopt);

// Paints one mark; `number` is the label of a number mark, `base` the pixels blur samples.
// A mark with the wrong number of points draws nothing.
void drawMark(QPainter &painter, const Annotation &mark, int number, const QImage &base);

// The arrow's shape: the shaft runs from the tail to shaftEnd, 14.4 before the tip; the head
// is the triangle tip, then the corners 18 back from it at pi/7 either side of the shaft.
// With tail == tip the head points towards +x. Other sizes scale the head (letterScale).
struct ArrowGeometry {
    QPointF shaftEnd;
    std::array<QPointF, 3> head;
};
ArrowGeometry arrowGeometry(QPointF tail, QPointF tip, MarkSize size = MarkSize::medium);

// Paints an arrow from tail to tip with `color`: a round-capped shaft ending 14.4 before the
// tip and a filled head 18 long, pi/7 either side of the shaft (at medium size; the shaft
// follows strokeScale, the head letterScale).
void drawArrow(QPainter &painter, QPointF tail, QPointF tip, const QColor &color,
               MarkSize size = MarkSize::medium);

// Paints box (clipped to the image) as hard-edged blocks of about 10 x 10 points, each the
// average of the image's pixels beneath it. Nothing when the clipped box is under 2 x 2.
void pixelate(QPainter &painter, const QImage &image, const QRectF &box);

// Everything a mark can paint: strokes, arrow head, text plate and glyphs, number label.
// Text is measured for `device`. Used to repaint only what a change touches.
QRectF markBounds(const Annotation &mark, int number, const QPaintDevice *device);

// The image with its marks (and the mark in progress, if any) at the image's full pixel size
// and device pixel ratio: RGB when the image is opaque, premultiplied ARGB otherwise. Null
// when it cannot be made.
// Placed marks come from `cache` when it holds them, and are kept there.
QImage render(const QImage &base, const QList<Annotation> &marks, const Annotation *current = nullptr,
              MarkCache *cache = nullptr);

} // namespace CanvasRenderer
