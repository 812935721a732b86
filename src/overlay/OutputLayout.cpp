// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/OutputLayout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace OutputLayout {

// Builds one picture from several output images placed in shared point coordinates. crop() picks
// the highest scaleOf() among the parts a rectangle touches and hands it to render(), which draws
// each overlapping part onto black. A part whose scale is 0 adds no pixels.
qreal scaleOf(const OutputPart &part)
{
    return part.frame.width() > 0 ? part.image.width() / part.frame.width() : 0;
}

QRectF box(const QList<OutputPart> &parts)
{
    QRectF all;
    for (const OutputPart &p : parts)
        all |= p.frame;
    return all;
}

QImage render(const QList<OutputPart> &parts, const QRectF &r, qreal scale)
{
    if (r.isEmpty() || scale <= 0)
        return {};
    // The small subtraction absorbs floating-point error: 1440.0000001 gives 1440 pixels, not an
    // extra black row or column.
    const QSize size(int(std::ceil(r.width() * scale - 1e-6)), int(std::ceil(r.height() * scale - 1e-6)));
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const OutputPart &part : parts) {
        const QRectF common = part.frame & r;
        const qreal own = scaleOf(part);
        if (common.isEmpty() || own <= 0)
            continue;
        // Whole pixels of the output, where they land in the picture.
        const QRectF from((common.x() - part.frame.x()) * own, (common.y() - part.frame.y()) * own,
                          common.width() * own, common.height() * own);
        const QRectF to((common.x() - r.x()) * scale, (common.y() - r.y()) * scale, common.width() * scale,
                        common.height() * scale);
        const bool same = std::abs(own - scale) < 1e-6;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !same);
        // Both rectangles given: a grab carries its scale as its pixel ratio, which the
        // point form would divide its size by.
        if (same) {
            // The target takes its size from these whole source pixels, so the copy is one to one
            // and nothing is resampled.
            const QRect pixels = from.toAlignedRect();
            painter.drawImage(QRect(to.topLeft().toPoint(), pixels.size()), part.image, pixels);
        } else {
            painter.drawImage(to, part.image, from);
        }
    }
    painter.end();
    // Set after painting: with the ratio set earlier, the painter would scale `to`, which is
    // already in pixels, once more.
    out.setDevicePixelRatio(scale);
    return out;
}

QImage crop(const QList<OutputPart> &parts, const QRectF &r)
{
    // With outputs at scales 1 and 2, a selection on the first alone is rendered at 1, one across
    // both at 2, and one in a gap at 2 from `any`.
    qreal touched = 0, any = 0;
    for (const OutputPart &part : parts) {
        any = std::max(any, scaleOf(part));
        if (part.frame.intersects(r))
            touched = std::max(touched, scaleOf(part));
    }
    return render(parts, r, touched > 0 ? touched : any);
}

} // namespace OutputLayout
