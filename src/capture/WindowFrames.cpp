// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/WindowFrames.h"

QRect WindowFrames::frame(const QRect &client, const Extents &e)
{
    return client.adjusted(-e.left, -e.top, e.right, e.bottom);
}

std::optional<QRect> WindowFrames::frameAt(const QList<QRect> &stacking, QPoint point)
{
    // Reverse iteration starts at the top of the stack, so the first hit is the topmost frame.
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
        if (it->contains(point))
            return *it;
    return std::nullopt;
}

QRectF WindowFrames::toOverlay(const QRect &frame, const QRect &screenPixels, QSizeF screenPoints)
{
    // One factor for both axes, as the crop of the frozen screen uses.
    const qreal scale = screenPixels.width() > 0 ? screenPoints.width() / screenPixels.width() : 1;
    const QRectF local(QPointF(frame.topLeft() - screenPixels.topLeft()) * scale,
                       QSizeF(frame.size()) * scale);
    // The flip uses the frame's lower edge: on a 1920x1080-pixel screen at the origin shown as
    // 960x540 points, a 400x300 frame at (100,200) scales to y 100, bottom 250, giving y = 540 -
    // 250 = 290.
    return QRectF(local.x(), screenPoints.height() - local.bottom(), local.width(), local.height());
}
