// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frozen outputs of a Wayland capture as one picture in layout coordinates (points, origin
// at the top-left corner of the box around every output, y down). One selection may span
// several outputs; the picture of a selection is taken at the highest scale among the
// outputs it touches: the parts from an output of that scale are its own pixels, copied
// exactly, and those from an output of a lower scale are enlarged smoothly to it. What lies
// in the box but on no output (outputs of different heights) is black.

#include <QImage>
#include <QList>
#include <QRectF>

struct OutputPart {
    QRectF frame; // layout points, relative to the box
    QImage image; // its pixels; pixels per point = width ÷ frame width
};

namespace OutputLayout {

// Pixels per point of one part; 0 for an empty one.
qreal scaleOf(const OutputPart &part);
// The box around every part's frame.
QRectF box(const QList<OutputPart> &parts);
// The picture of `r` (layout points) at `scale` pixels per point, its pixel ratio set to it;
// null when r is empty.
QImage render(const QList<OutputPart> &parts, const QRectF &r, qreal scale);
// The picture of `r` at the highest scale of the parts it touches (of all parts when it
// touches none).
QImage crop(const QList<OutputPart> &parts, const QRectF &r);

} // namespace OutputLayout
