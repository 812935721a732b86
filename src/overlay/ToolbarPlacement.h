// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the annotation toolbar goes. Every value is in overlay space: points, origin at the
// bottom-left corner of the captured screen, y upward (a rectangle's y() is its bottom edge).

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Of a capture over several outputs, the one the toolbar (and the canvas) go on: the one
// holding most of the selection among those it touches that are wide enough for the toolbar
// (4 points each side), of all it touches when none is. -1 for no outputs.
int toolbarOutput(const QList<QRectF> &outputs, const QRectF &selection, qreal toolbarWidth);

// The toolbar's bottom-left corner for a selection: 8 points below it with the right edges
// aligned; above it when there is no room below; inside it, 8 points above its bottom edge,
// when there is no room above either. It keeps 4 points from the left and right edges of the
// bounds, and from the top and bottom edges whenever it sits outside the selection.
// In the backdrop's widget coordinates (y down) the toolbar's top-left corner is then
// (origin.x, bounds.height - origin.y - size.height).
QPointF toolbarOrigin(const QRectF &selection, const QSizeF &size, const QRectF &bounds);

// The bottom-left corner of a message that goes with the toolbar (a quick save that failed):
// 4 points beyond the toolbar on the side away from the selection, right edges aligned;
// on the other side when there is no room there. It keeps 4 points from every edge of the
// bounds.
QPointF toolbarMessageOrigin(const QRectF &toolbar, const QSizeF &size, const QRectF &selection,
                             const QRectF &bounds);
