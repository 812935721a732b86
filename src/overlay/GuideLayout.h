// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The guide layer's texts and placement rules. Overlay space: points, origin at the
// bottom-left corner of the screen, y up.

#include "overlay/GuideState.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace GuideLayout {

// The pointer measured from the top-left corner of the screen, truncated: "x  y".
QString coordinates(QPointF pointer, qreal viewHeight);
// "w × h", truncated.
QString sizeText(const QRectF &rect);
// The plate's upper line: the size alone while the first selection is drawn, coordinates
// and size while one is adjusted, else the coordinates. Needs state.pointer.
QString readout(const GuideState &state, qreal viewHeight);
// The plate's lower line: "/by_" and the maker's handle.
QString credit(const QString &handle);
QString credit(); // with the handle this program was built with

// The crosshair's centre: the pointer rounded to whole points (halves away from zero) and
// moved to the middle of that point, so one-point lines land on whole pixels.
QPointF crosshairCentre(QPointF pointer);

// The output of `outputs` (overlay space) that holds p; `whole` when none does or there are none.
QRectF outputAt(const QList<QRectF> &outputs, QPointF p, const QRectF &whole);

// The plate: below and to the right of the pointer, to its left near the right edge and
// above it near the bottom edge.
QRectF plateRect(QPointF pointer, QSizeF readoutSize, QSizeF creditSize, const QRectF &bounds);
// The blinking caret right after the credit.
QRectF caretRect(const QRectF &plate, QSizeF creditSize);
// What a caret tick redraws: the plate grown by 2 points on every side.
QRectF caretDirtyRect(const QRectF &plate);

} // namespace GuideLayout
