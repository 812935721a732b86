// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Grab rectangles are a screen's nativeGeometry: X root-window device pixels.

#include "capture/Grab.h"
#include "platform/ScreenInfo.h"

// The X11 primary grab: the pixels of one screen read from the X server's root window, at
// native resolution and without the cursor, over a private connection (grabs run off the
// main thread). The connection and, per screen, a shared-memory segment are cached, so a
// capture costs one round trip; the cache is filled by warmUp, emptied when screens are
// added, removed or change geometry, and after a failed capture. Three ways, best first:
// Render composites the root window into a pixmap over the segment (alpha set by the
// server, the pixels never touched here); ShmGetImage into the segment; plain GetImage when
// the server offers no shared memory (a remote display).
namespace ScreenGrab {

// Installs the screen watcher and, in the background, opens the connection and fills each
// screen's segment with one grab so its pages are already mapped. Main thread, at launch.
void warmUp();

// The screen's pixels as Format_RGB32 (0xffRRGGBB) with the screen's device pixel ratio, so the
// image's device-independent size is the screen's size, and the server's pixmap over them where
// there is one. The image wraps the cached segment without a copy; the segment is not reused
// while any copy of the image is alive. A null grab when the grab fails (logged, cache
// emptied). For an X11 session only: under XWayland the root window shows no Wayland window.
// Any thread. `why`, when given, gets the reason of a failure (the log line's text).
Grab capture(const ScreenInfo &screen, QString *why = nullptr);

// Empties the cache; the next capture connects again.
void forgetDisplays();

#ifdef TESSEL_TEST_HOOKS
// Test switches. Without shared memory every grab takes plain GetImage, as on a server
// without the extension; without composite, grabs through a segment use ShmGetImage.
void setSharedMemoryAllowed(bool allowed);
void setCompositeAllowed(bool allowed);

struct Counters {
    int connections = 0;    // connections opened
    int segments = 0;       // shared-memory segments made
    int compositeGrabs = 0; // Render composites into a segment's pixmap
    int sharedGrabs = 0;    // ShmGetImage into a segment
    int plainGrabs = 0;     // plain GetImage
    int clears = 0;         // times the cache was emptied
};
Counters counters();
#endif

} // namespace ScreenGrab
