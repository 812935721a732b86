// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenChoice.h"

int chooseScreen(QPointF pointer, const QList<QRectF> &frames, int mainIndex)
{
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF &f = frames[i];
        // Written out because QRectF::contains() also accepts the right and bottom edges: x 1920
        // between two screens side by side must pick the second.
        if (pointer.x() >= f.left() && pointer.x() < f.left() + f.width() && pointer.y() >= f.top() &&
            pointer.y() < f.top() + f.height())
            return i;
    }
    if (mainIndex >= 0 && mainIndex < frames.size())
        return mainIndex;
    return -1;
}
