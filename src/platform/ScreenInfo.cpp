// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenInfo.h"

#include <QScreen>
#include <qpa/qplatformscreen.h>

ScreenInfo ScreenInfo::from(const QScreen *screen)
{
    ScreenInfo info;
    if (!screen)
        return info;
    info.name = screen->name();
    info.geometry = screen->geometry();
    info.devicePixelRatio = screen->devicePixelRatio();
    // Qt rounds a scaled screen's size to whole device-independent pixels, so size × ratio
    // can miss the real size by a pixel at fractional ratios (1280x1024 at 1.5 comes back as
    // 1280x1025). The platform screen keeps the exact rectangle the windowing system reports.
    info.nativeGeometry = screen->handle() ? screen->handle()->geometry() : QRect();
    return info;
}
