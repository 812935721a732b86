// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Selection rules of the capture overlay. Every value is in overlay space: points, origin at
// the bottom-left corner of the captured screen, x to the right, y upward (crop results are
// the exception and say so).

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace SelectionGeometry {

// Edges by their overlay-space meaning. QRectF's top() and bottom() name the minimum and the
// maximum y, which in this y-up space are the bottom and the top edge on screen.
inline qreal minX(const QRectF &r)
{
    return r.x();
}
inline qreal maxX(const QRectF &r)
{
    return r.x() + r.width();
}
inline qreal minY(const QRectF &r)
{
    return r.y();
}
inline qreal maxY(const QRectF &r)
{
    return r.y() + r.height();
}

// A press within this distance of a corner in both axes grabs with the wider tolerance.
inline constexpr qreal cornerTolerance = 12;
inline constexpr qreal edgeTolerance = 6;
// The smallest first selection, and the smallest selection a resize may leave.
inline constexpr qreal minimumSelection = 4;
inline constexpr qreal minimumResize = 8;

// An adjustment of an existing selection: which edges follow the pointer.
// All four set is a move.
struct Edit {
    QRectF start; // the selection when the adjustment began
    QPointF from; // where the mouse went down
    bool l = false;
    bool r = false;
    bool b = false;
    bool t = false;

    bool isMove() const { return l && r && b && t; }
    bool operator==(const Edit &) const = default;
};

// Origin rounded down, far edges rounded up.
QRectF roundedOutward(const QRectF &rect);
// The common part of two rectangles; a zero-size rectangle at the origin when they do not
// meet. A rectangle of zero width or height that touches the other one is kept.
QRectF intersection(const QRectF &a, const QRectF &b);
// What every selection becomes: whole points, inside the screen.
QRectF normalized(const QRectF &rect, const QRectF &bounds);
bool isUsable(const QRectF &rect, qreal minimum);

// The live rectangle of the first-selection drag, not clipped.
QRectF spanned(QPointF start, QPointF pointer);

// What a mouse-down at p on selection s grabs: edges near the pointer (12 points near a
// corner, 6 on an edge), else a move when ⌘ is held inside s, else nothing.
std::optional<Edit> grabAt(const QRectF &selection, QPointF p, bool command);

// The rectangle moved by (dx, dy), stopped flush with the bounds; the size never changes.
QRectF movedWithin(const QRectF &rect, qreal dx, qreal dy, const QRectF &bounds);
// The live rectangle of an adjustment with the pointer at p. Moved edges that pass their
// opposite turn the rectangle over; the result is clipped to the bounds.
QRectF adjusted(const Edit &edit, QPointF p, const QRectF &bounds);

// The selection an arrow nudge asks for: a resize keeps the top-left corner and moves the
// bottom-right one by (dx, dy), unclamped; a move stays inside the bounds.
QRectF nudged(const QRectF &frame, qreal dx, qreal dy, bool resize, const QRectF &bounds);

// What to add to every mark (canvas space, y down) so marks stay put on screen when the
// selection changes from old to now.
QPointF reframeShift(const QRectF &old, const QRectF &now);

// Pixels per point: the pixel width of the frozen image over the backdrop's point width,
// one factor for both axes.
qreal pixelScale(int pixelWidth, qreal pointWidth);
// The frozen image's pixels under rect, in image pixels (origin top-left, y down), rounded
// outward and kept inside the image; empty when nothing is left.
QRect cropPixels(const QRectF &rect, const QSizeF &backdropSize, const QSize &pixelSize);

enum class CursorShape { crosshair, resizeLeftRight, resizeUpDown };
struct CursorArea {
    QRectF area;
    CursorShape shape;
    bool operator==(const CursorArea &) const = default;
};
// The backdrop's cursor areas in the order they are added: one crosshair area over the
// bounds without a selection; edge strips, then corner squares with one.
QList<CursorArea> cursorAreas(const std::optional<QRectF> &selection, const QRectF &bounds);
// The cursor at p: the area added last wins where areas overlap; nothing outside them all.
std::optional<CursorShape> cursorAt(const QList<CursorArea> &areas, QPointF p);

} // namespace SelectionGeometry
