// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/ToolbarPlacement.h"

#include <algorithm>

int toolbarOutput(const QList<QRectF> &outputs, const QRectF &selection, qreal toolbarWidth)
{
    int chosen = -1;
    qreal best = -1;
    bool bestFits = false;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QRectF common = outputs[i] & selection;
        const qreal area = common.isEmpty() ? 0 : common.width() * common.height();
        const bool fits = area > 0 && outputs[i].width() >= toolbarWidth + 8;
        if (fits != bestFits ? fits : area > best) {
            best = area;
            bestFits = fits;
            chosen = int(i);
        }
    }
    return chosen;
}

QPointF toolbarOrigin(const QRectF &selection, const QSizeF &size, const QRectF &bounds)
{
    // y up: y() is the bottom edge, y() + height() the top edge.
    const qreal selBottom = selection.y();
    const qreal selTop = selection.y() + selection.height();
    const qreal minY = bounds.y();
    const qreal maxY = bounds.y() + bounds.height();
    const qreal minX = bounds.x();
    const qreal maxX = bounds.x() + bounds.width();

    qreal y = selBottom - 8 - size.height();
    if (y < minY + 4)
        y = selTop + 8;
    // Checked whatever the step above chose: a selection filling the screen has no room
    // above either, so the toolbar goes inside it.
    if (y + size.height() > maxY - 4)
        y = selBottom + 8;

    qreal x = selection.x() + selection.width() - size.width();
    if (x <= minX + 4)
        x = minX + 4;
    if (x > maxX - size.width() - 4)
        x = maxX - size.width() - 4;
    return {x, y};
}

QPointF toolbarMessageOrigin(const QRectF &toolbar, const QSizeF &size, const QRectF &selection,
                             const QRectF &bounds)
{
    // y up: y() is the bottom edge.
    const qreal below = toolbar.y() - 4 - size.height();
    const qreal above = toolbar.y() + toolbar.height() + 4;
    const bool roomBelow = below >= bounds.y() + 4;
    const bool roomAbove = above + size.height() <= bounds.y() + bounds.height() - 4;
    // Away from the selection: below a toolbar under it, above one over it or inside it.
    const bool toolbarUnder = toolbar.y() + toolbar.height() <= selection.y();
    qreal y;
    if (toolbarUnder)
        y = roomBelow || !roomAbove ? below : above;
    else
        y = roomAbove || !roomBelow ? above : below;
    y = std::clamp(y, bounds.y() + 4, std::max(bounds.y() + 4, bounds.y() + bounds.height() - 4 - size.height()));
    qreal x = toolbar.x() + toolbar.width() - size.width();
    x = std::clamp(x, bounds.x() + 4, std::max(bounds.x() + 4, bounds.x() + bounds.width() - 4 - size.width()));
    return {x, y};
}
