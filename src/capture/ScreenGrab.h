#pragma once

// Grab rectangles are a screen's nativeGeometry: X root-window device pixels.

#include "capture/ScreenInfo.h"

#include <QImage>

// The primary grab: the pixels of one screen read from the X server's root window, at
// native resolution and without the cursor, over a private connection (grabs run off the
// main thread). The connection and, per screen, a shared-memory segment are cached, so a
// capture costs one request; the cache is filled by warmUp, emptied when screens are added,
// removed or change geometry, and after a failed capture.
namespace ScreenGrab {

// Installs the screen watcher and, in the background, opens the connection and fills each
// screen's segment with one grab so its pages are already mapped. Main thread, at launch.
void warmUp();

// The screen's pixels as Format_RGB32 (the fourth byte is undefined, as Qt allows for that
// format) with the screen's device pixel ratio, so the image's device-independent size is the
// screen's size. The image wraps the cached segment without a copy; the segment is not reused
// while any copy of the image is alive. A null image when the session is not X11 (nothing
// logged) or the grab fails (logged, cache emptied). Any thread.
QImage capture(const ScreenInfo &screen);

// Empties the cache; the next capture connects again.
void forgetDisplays();

#ifdef TESSEL_TEST_HOOKS
// Test switch: false makes every grab take the plain GetImage path, as on a server
// without the shared-memory extension.
void setSharedMemoryAllowed(bool allowed);

struct Counters {
    int connections = 0;   // connections opened
    int segments = 0;      // shared-memory segments made
    int sharedGrabs = 0;   // grabs through a segment
    int plainGrabs = 0;    // grabs through plain GetImage
    int clears = 0;        // times the cache was emptied
};
Counters counters();
#endif

} // namespace ScreenGrab
