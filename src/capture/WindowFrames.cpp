#include "capture/WindowFrames.h"

QRect WindowFrames::frame(const QRect &client, const Extents &e)
{
    return client.adjusted(-e.left, -e.top, e.right, e.bottom);
}

std::optional<QRect> WindowFrames::frameAt(const QList<QRect> &stacking, QPoint point)
{
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
        if (it->contains(point))
            return *it;
    return std::nullopt;
}
