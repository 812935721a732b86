#include "overlay/ToolbarPlacement.h"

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
