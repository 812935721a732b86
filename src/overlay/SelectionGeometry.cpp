// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/SelectionGeometry.h"

#include <algorithm>
#include <cmath>

namespace SelectionGeometry {

namespace {

// Minimum edges inside, maximum edges outside, as the platform tests a point in a rectangle.
bool containsHalfOpen(const QRectF &r, QPointF p)
{
    // With x from 0 to 100, 0 is inside and 100 is not, so two rectangles sharing an edge never
    // both contain a point.
    return p.x() >= minX(r) && p.x() < maxX(r) && p.y() >= minY(r) && p.y() < maxY(r);
}

QRectF square(QPointF centre, qreal side)
{
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

} // namespace

QRectF roundedOutward(const QRectF &rect)
{
    const qreal x0 = std::floor(minX(rect));
    const qreal y0 = std::floor(minY(rect));
    const qreal x1 = std::ceil(maxX(rect));
    const qreal y1 = std::ceil(maxY(rect));
    return {x0, y0, x1 - x0, y1 - y0};
}

QRectF intersection(const QRectF &a, const QRectF &b)
{
    // QRectF's own operator& drops zero-width rectangles; an edge dragged onto its opposite
    // must still give a (too small) rectangle at that place.
    const qreal x0 = std::max(minX(a), minX(b));
    const qreal y0 = std::max(minY(a), minY(b));
    const qreal x1 = std::min(maxX(a), maxX(b));
    const qreal y1 = std::min(maxY(a), maxY(b));
    // Strictly less: rectangles that merely touch give one of zero width or height at that place,
    // while separate ones give a null rectangle.
    if (x1 < x0 || y1 < y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rounds first and clips second, so that rounding cannot push the result back over the bounds.
QRectF normalized(const QRectF &rect, const QRectF &bounds)
{
    return intersection(roundedOutward(rect), bounds);
}

bool isUsable(const QRectF &rect, qreal minimum)
{
    return rect.width() >= minimum && rect.height() >= minimum;
}

QRectF spanned(QPointF s, QPointF p)
{
    return {std::min(s.x(), p.x()), std::min(s.y(), p.y()), std::abs(s.x() - p.x()), std::abs(s.y() - p.y())};
}

// Finds which edges a press at p takes hold of. The point is tested against each edge by distance,
// with the corner tolerance near a corner so that both edges meeting there can be caught. When a
// selection is narrower than the tolerance, l and r can both be set, and adjusted then shifts both
// sides together.
std::optional<Edit> grabAt(const QRectF &s, QPointF p, bool command)
{
    const qreal c = cornerTolerance;
    const bool inX = minX(s) - c <= p.x() && p.x() <= maxX(s) + c;
    const bool inY = minY(s) - c <= p.y() && p.y() <= maxY(s) + c;

    bool nearCorner = false;
    for (qreal cx : {minX(s), maxX(s)})
        for (qreal cy : {minY(s), maxY(s)})
            if (std::abs(p.x() - cx) <= c && std::abs(p.y() - cy) <= c)
                nearCorner = true;
    const qreal tol = nearCorner ? cornerTolerance : edgeTolerance;

    Edit edit{s, p};
    // Without this check a point far above the selection, but in line with its left edge, would
    // grab that edge.
    if (inX && inY) {
        edit.l = std::abs(p.x() - minX(s)) <= tol;
        edit.r = std::abs(p.x() - maxX(s)) <= tol;
        edit.b = std::abs(p.y() - minY(s)) <= tol;
        edit.t = std::abs(p.y() - maxY(s)) <= tol;
    }
    if (edit.l || edit.r || edit.b || edit.t)
        return edit;
    // Edges come first: command moves the selection only from a point that grabbed none. All four
    // flags together stand for a move.
    if (command && containsHalfOpen(s, p)) {
        edit.l = edit.r = edit.b = edit.t = true;
        return edit;
    }
    return std::nullopt;
}

QRectF movedWithin(const QRectF &rect, qreal dx, qreal dy, const QRectF &bounds)
{
    // Clamps the position and keeps the size. In bounds from 0 to 100, a width of 30 pushed to x
    // 80 stops at 70. The upper limit is applied last, so it wins if the rectangle is larger than
    // the bounds.
    qreal x = minX(rect) + dx;
    x = std::max(x, minX(bounds));
    x = std::min(x, maxX(bounds) - rect.width());
    qreal y = minY(rect) + dy;
    y = std::max(y, minY(bounds));
    y = std::min(y, maxY(bounds) - rect.height());
    return {x, y, rect.width(), rect.height()};
}

QRectF adjusted(const Edit &e, QPointF p, const QRectF &bounds)
{
    // The distance is taken from where the drag began and applied to the starting rectangle, so
    // clipping at the bounds does not add up from one pointer move to the next.
    const qreal dx = p.x() - e.from.x();
    const qreal dy = p.y() - e.from.y();
    if (e.isMove())
        return movedWithin(e.start, dx, dy, bounds);
    const qreal left = minX(e.start) + (e.l ? dx : 0);
    const qreal right = maxX(e.start) + (e.r ? dx : 0);
    const qreal bottom = minY(e.start) + (e.b ? dy : 0);
    const qreal top = maxY(e.start) + (e.t ? dy : 0);
    // An edge may be dragged past its opposite. A left edge pulled from 10 to 60 over a right edge
    // at 40 gives 40 to 60, not a negative width.
    const QRectF live(std::min(left, right), std::min(bottom, top), std::abs(right - left),
                      std::abs(top - bottom));
    return intersection(live, bounds);
}

QRectF nudged(const QRectF &f, qreal dx, qreal dy, bool resize, const QRectF &bounds)
{
    // The left and top edges stay; the right and bottom ones move. With y 10, height 20 and dy -1,
    // the result has y 9 and height 21, and the top is still at 30.
    if (resize)
        return {minX(f), minY(f) + dy, f.width() + dx, f.height() - dy};
    return movedWithin(f, dx, dy, bounds);
}

// The shift that keeps marks over the same screen points when the region changes. A left edge
// going from 100 to 80 gives x +20, and a top going from 500 to 520 gives y +20.
QPointF reframeShift(const QRectF &old, const QRectF &now)
{
    // Canvas x runs with overlay x from the left edge; canvas y runs down from the top edge,
    // which is the maximum y in overlay space.
    return {minX(old) - minX(now), maxY(now) - maxY(old)};
}

qreal pixelScale(int pixelWidth, qreal pointWidth)
{
    // Zero means no usable scale; cropPixels then returns an empty rectangle.
    return pointWidth > 0 ? pixelWidth / pointWidth : 0;
}

QRect cropPixels(const QRectF &r, const QSizeF &backdropSize, const QSize &pixelSize)
{
    const qreal scale = pixelScale(pixelSize.width(), backdropSize.width());
    if (scale <= 0 || r.isEmpty())
        return {};
    // Turns y over and scales both axes by the width's ratio. At scale 2 and backdrop height 1000,
    // a region with y 100 and height 200 has its top at 300, so its first pixel row is 1400.
    const QRectF pixels(minX(r) * scale, (backdropSize.height() - maxY(r)) * scale, r.width() * scale,
                        r.height() * scale);
    const QRectF whole = intersection(roundedOutward(pixels), QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    if (whole.isEmpty())
        return {};
    // The edges are whole numbers by now, so toRect changes nothing.
    return whole.toRect();
}

QList<CursorArea> cursorAreas(const std::optional<QRectF> &selection, const QRectF &bounds)
{
    if (!selection)
        return {{bounds, CursorShape::crosshair}};
    const QRectF s = *selection;
    const qreal e = edgeTolerance;
    // The order matters: corner squares come after the edge bands they overlap, and cursorAt lets
    // the later area win.
    return {
        {{minX(s) - e, minY(s), 2 * e, s.height()}, CursorShape::resizeLeftRight},
        {{maxX(s) - e, minY(s), 2 * e, s.height()}, CursorShape::resizeLeftRight},
        {{minX(s), minY(s) - e, s.width(), 2 * e}, CursorShape::resizeUpDown},
        {{minX(s), maxY(s) - e, s.width(), 2 * e}, CursorShape::resizeUpDown},
        {square({minX(s), minY(s)}, 2 * cornerTolerance), CursorShape::crosshair},
        {square({maxX(s), minY(s)}, 2 * cornerTolerance), CursorShape::crosshair},
        {square({minX(s), maxY(s)}, 2 * cornerTolerance), CursorShape::crosshair},
        {square({maxX(s), maxY(s)}, 2 * cornerTolerance), CursorShape::crosshair},
    };
}

std::optional<CursorShape> cursorAt(const QList<CursorArea> &areas, QPointF p)
{
    // Searches from the end, so the last area listed is on top.
    for (qsizetype i = areas.size() - 1; i >= 0; --i)
        if (containsHalfOpen(areas[i].area, p))
            return areas[i].shape;
    return std::nullopt;
}

} // namespace SelectionGeometry
