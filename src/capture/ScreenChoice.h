// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screen frames and the pointer are in Qt's global desktop space: device-independent
// pixels, origin at the top-left of the primary screen, y downward.

#include <QList>
#include <QPointF>
#include <QRectF>

// The index of the first frame that holds the pointer (left and top edges belong to a
// screen, right and bottom edges do not); else mainIndex when it names a frame; else -1.
int chooseScreen(QPointF pointer, const QList<QRectF> &frames, int mainIndex);
