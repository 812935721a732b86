// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// The probe's own X client: a full-screen window under test, the marker patch, what other
// clients map on the root, and fake input through XTEST.
// All geometry here is in device pixels of the X screen, origin at its top-left corner.
class XSession {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Null with a reason when there is no display or no XTEST.
    static std::unique_ptr<XSession> open(std::string *error);
    ~XSession();

    int width() const { return width_; }
    int height() const { return height_; }
    xcb_connection_t *connection() const { return c; }
    xcb_window_t root() const { return root_; }
    // An unmapped window of ours, for selection requests.
    xcb_window_t helperWindow() const { return helper; }
    xcb_atom_t atom(const char *name);

    // Puts our full-screen window up showing the scene (BGRX rows of width() * height()
    // pixels, or a plain grey when empty) and waits until it is on screen.
    bool showScene(const std::vector<uint8_t> &bgrx);

    // The marker: a small patch far from the pointer whose colour the probe changes every
    // fraction of a millisecond until an overlay maps, so the frozen copy of the screen shows
    // a value the live screen no longer does. Values are 0xRRGGBB.
    Rect markerRect() const { return {16, 16, 32, 32}; }
    // Paints the patch on our window (seen only where nothing covers it).
    void paintMarker(uint32_t rgb);
    uint32_t markerPixel();

    // Forgets the windows seen mapped so far.
    void clearMapLog();
    // A window of another client mapped since the log was cleared that covers the whole
    // screen (0 when none yet), and when its MapNotify arrived. Handles pending events only.
    xcb_window_t fullScreenMapped(TimePoint *mappedAt);
    // Waits until the window is unmapped or destroyed; `at` is when that was reported.
    bool waitForGone(xcb_window_t window, TimePoint deadline, TimePoint *at = nullptr);
    // The process id a toolkit put on the window (_NET_WM_PID), 0 when absent.
    uint32_t windowPid(xcb_window_t window);

    // Fake input through XTEST; each call has reached the server when it returns.
    bool pressKey(uint32_t keysym);
    bool keyUp(uint32_t keysym);
    bool tapKey(uint32_t keysym);
    void movePointer(int x, int y);
    void button(int number, bool down);
    // A left-button drag in small steps, as a hand would make it.
    void drag(int x1, int y1, int x2, int y2);

    // A round trip: everything sent so far has been handled by the server.
    void sync();
    // Handles events until `done` holds or the deadline passes; true when `done` held.
    bool waitUntil(TimePoint deadline, const std::function<bool()> &done);
    // Handles the events that have already arrived, without waiting.
    void drainEvents();

    // Selection and property events go to this listener.
    std::function<void(const xcb_generic_event_t *)> onSelectionEvent;

private:
    XSession() = default;
    void handle(xcb_generic_event_t *event);
    bool ours(xcb_window_t window) const;
    bool coversScreen(xcb_window_t window);
    uint8_t keycodeFor(uint32_t keysym);
    void fakeKey(uint32_t keysym, bool down, bool *ok);

    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    xcb_window_t root_ = 0;
    int width_ = 0;
    int height_ = 0;
    uint32_t idBase = 0;
    uint32_t idMask = 0;
    xcb_key_symbols_t *keySymbols = nullptr;

    xcb_window_t scene = 0;
    xcb_window_t helper = 0;
    xcb_pixmap_t scenePixmap = 0;
    xcb_gcontext_t copyGc = 0;
    xcb_gcontext_t markerGc = 0;
    bool sceneMapped = false;

    struct Mapped {
        xcb_window_t window;
        TimePoint at;
    };
    std::vector<Mapped> mapped;
    size_t mappedChecked = 0;
    std::map<xcb_window_t, TimePoint> gone;
};
