#include "capture/ScreenInfo.h"

#include <QScreen>
#include <cmath>

ScreenInfo ScreenInfo::from(const QScreen *screen)
{
    ScreenInfo info;
    if (!screen)
        return info;
    info.name = screen->name();
    info.geometry = screen->geometry();
    info.devicePixelRatio = screen->devicePixelRatio();
    // Qt scales a screen's size by the device pixel ratio but keeps its origin in native
    // pixels, so only the size is converted back.
    info.nativeGeometry = QRect(info.geometry.topLeft(),
                                QSize(int(std::lround(info.geometry.width() * info.devicePixelRatio)),
                                      int(std::lround(info.geometry.height() * info.devicePixelRatio))));
    return info;
}
