// SPDX-License-Identifier: GPL-3.0-or-later
#include "XSession.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// Drives one X screen over a single xcb connection: it shows a full-screen scene with a marker,
// injects input through XTEST, and records when windows of other clients appear and when windows
// vanish. Events end up in handle(), fed by drainEvents() and waitUntil(), and fullScreenMapped()
// and waitForGone() look up the records it fills. clearMapLog() therefore belongs before the
// action to be timed. Times are taken when an event is handled here, so they include the delay
// until the queue is read.
constexpr uint32_t sceneGrey = 0x808080;

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope. It is null
// when the request failed, so test it before use. Do not copy it: both copies would free the same
// pointer.
template <class Reply> struct Freed {
    Reply *p;
    explicit Freed(Reply *reply) : p(reply) {}
    ~Freed() { std::free(p); }
    Reply *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

// A failed check fills *error and returns null, so `error` must point to a string.
std::unique_ptr<XSession> XSession::open(std::string *error)
{
    std::unique_ptr<XSession> s(new XSession);
    int screenNumber = 0;
    s->c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports a failure through the state of the connection it returns, so the pointer
    // alone says little.
    if (!s->c || xcb_connection_has_error(s->c)) {
        *error = "cannot connect to the X display (is DISPLAY set?)";
        return nullptr;
    }
    const xcb_setup_t *setup = xcb_get_setup(s->c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps to the screen chosen by DISPLAY: ":0.1" gives screenNumber 1 and one step.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    s->screen = it.data;
    s->root_ = s->screen->root;
    s->width_ = s->screen->width_in_pixels;
    s->height_ = s->screen->height_in_pixels;
    s->idBase = setup->resource_id_base;
    s->idMask = setup->resource_id_mask;
    // showScene() creates its pixmap with depth 24 and sends four bytes per pixel, so another
    // depth would not match.
    if (s->screen->root_depth != 24) {
        *error = "the probe needs a 24-bit screen (Xvfb -screen 0 WxHx24)";
        return nullptr;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(s->c, &xcb_test_id);
    if (!xtest || !xtest->present) {
        *error = "the X server has no XTEST extension";
        return nullptr;
    }
    s->keySymbols = xcb_key_symbols_alloc(s->c);

    // Every map and unmap of a top-level window reaches us through the root.
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(s->c, s->root_, XCB_CW_EVENT_MASK, &rootMask);

    s->helper = xcb_generate_id(s->c);
    // Values must follow the order of the mask bits: first override-redirect, which keeps a window
    // manager from handling the window, then the event mask.
    const uint32_t helperValues[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(s->c, XCB_COPY_FROM_PARENT, s->helper, s->root_, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->screen->root_visual,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, helperValues);

    // After this round trip the server has processed the event mask on the root, so no later map
    // is missed.
    s->sync();
    return s;
}

XSession::~XSession()
{
    if (keySymbols)
        xcb_key_symbols_free(keySymbols);
    if (c)
        xcb_disconnect(c);
}

// The 0 lets the server create a name it does not know yet, so NONE means that the request failed.
xcb_atom_t XSession::atom(const char *name)
{
    Freed reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The server gives each client its own range of ids. With base 0x400000 and mask 0x1fffff,
// 0x400003 reduces to 0x400000 and is ours, while 0x600003 reduces to 0x600000 and is not.
bool XSession::ours(xcb_window_t window) const
{
    return (window & ~idMask) == idBase;
}

// The picture lives in a pixmap from which handle() repaints exposed areas. A buffer of any size
// other than width * height * 4 gives a plain grey scene. The result is false if the window is not
// reported as mapped within five seconds.
bool XSession::showScene(const std::vector<uint8_t> &bgrx)
{
    scene = xcb_generate_id(c);
    const uint32_t values[] = {0, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, scene, root_, 0, 0, uint16_t(width_), uint16_t(height_), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    scenePixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, scenePixmap, scene, uint16_t(width_), uint16_t(height_));
    copyGc = xcb_generate_id(c);
    const uint32_t greyValue = sceneGrey;
    xcb_create_gc(c, copyGc, scenePixmap, XCB_GC_FOREGROUND, &greyValue);
    markerGc = xcb_generate_id(c);
    xcb_create_gc(c, markerGc, scenePixmap, XCB_GC_FOREGROUND, &greyValue);

    const size_t rowBytes = size_t(width_) * 4;
    if (bgrx.size() == rowBytes * size_t(height_)) {
        // PutImage in strips that fit the server's request size.
        const size_t maxRequest = size_t(xcb_get_maximum_request_length(c)) * 4;
        // The maximum length counts units of four bytes, and 256 bytes are set aside for the
        // request header. With a limit of 262140 bytes and 3840 pixels per row, (262140 - 256) /
        // 15360 gives 17 rows per strip.
        const int rowsPerStrip = int(std::clamp<size_t>((maxRequest - 256) / rowBytes, 1, 128));
        for (int y = 0; y < height_; y += rowsPerStrip) {
            const int rows = std::min(rowsPerStrip, height_ - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, scenePixmap, copyGc, uint16_t(width_), uint16_t(rows),
                          0, int16_t(y), 0, 24, uint32_t(rowBytes * size_t(rows)),
                          bgrx.data() + rowBytes * size_t(y));
        }
    } else {
        const xcb_rectangle_t all = {0, 0, uint16_t(width_), uint16_t(height_)};
        xcb_poly_fill_rectangle(c, scenePixmap, copyGc, 1, &all);
    }
    xcb_map_window(c, scene);
    sync();
    return waitUntil(deadlineIn(5000), [&] { return sceneMapped; });
}

// Draws into the window and not into scenePixmap, so the stored picture stays without a marker.
// The flush sends the request but does not wait until the server has drawn it.
void XSession::paintMarker(uint32_t rgb)
{
    const Rect m = markerRect();
    const xcb_rectangle_t marker = {int16_t(m.x), int16_t(m.y), uint16_t(m.width), uint16_t(m.height)};
    xcb_change_gc(c, markerGc, XCB_GC_FOREGROUND, &rgb);
    xcb_poly_fill_rectangle(c, scene, markerGc, 1, &marker);
    xcb_flush(c);
}

// Reads from the root, so the pixel is the one visible at the centre of the marker, whichever
// window is on top. Bytes 30 20 10 (hex) give 0x102030. A failure returns 0xffffffff, which no
// 24-bit colour can equal.
uint32_t XSession::markerPixel()
{
    const Rect m = markerRect();
    const int x = m.x + m.width / 2;
    const int y = m.y + m.height / 2;
    Freed reply(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr));
    if (!reply || xcb_get_image_data_length(reply.p) < 4)
        return 0xffffffff;
    const uint8_t *bgrx = xcb_get_image_data(reply.p);
    return uint32_t(bgrx[2]) << 16 | uint32_t(bgrx[1]) << 8 | bgrx[0];
}

// Pending events are handled first, so that maps from before this call do not land in the fresh
// log. `mappedChecked` is an index into `mapped` and must be reset with it.
void XSession::clearMapLog()
{
    drainEvents();
    mapped.clear();
    mappedChecked = 0;
    gone.clear();
}

// A window larger than the screen counts too: on 1920x1080, one at -1,-1 sized 1922x1082 passes,
// while one at 0,30 fails. A window that has vanished gives no reply and so false.
bool XSession::coversScreen(xcb_window_t window)
{
    Freed geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry && geometry->x <= 0 && geometry->y <= 0 && geometry->x + geometry->width >= width_ &&
           geometry->y + geometry->height >= height_;
}

// A window that does not cover the screen is passed over and not looked at again for that map
// event. On a match the index stays where it is, so the next call tests the same window first.
xcb_window_t XSession::fullScreenMapped(TimePoint *mappedAt)
{
    drainEvents();
    for (; mappedChecked < mapped.size(); ++mappedChecked) {
        if (coversScreen(mapped[mappedChecked].window)) {
            if (mappedAt)
                *mappedAt = mapped[mappedChecked].at;
            return mapped[mappedChecked].window;
        }
    }
    return 0;
}

// Returns at once if the window is already in `gone`, which keeps its entries until clearMapLog().
bool XSession::waitForGone(xcb_window_t window, TimePoint deadline, TimePoint *at)
{
    const bool done = waitUntil(deadline, [&] { return gone.count(window) > 0; });
    if (done && at)
        *at = gone[window];
    return done;
}

// The property is set by the client itself; 0 means that it is missing or too short.
uint32_t XSession::windowPid(xcb_window_t window)
{
    Freed reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.p) < 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.p));
}

uint8_t XSession::keycodeFor(uint32_t keysym)
{
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(keySymbols, keysym);
    if (!codes)
        return 0;
    // The list ends with XCB_NO_SYMBOL; the first code is used, and 0 tells the caller that no key
    // carries this symbol.
    const uint8_t code = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
    std::free(codes);
    return code;
}

// Writes *ok only on failure, so the caller must set it to true beforehand.
void XSession::fakeKey(uint32_t keysym, bool down, bool *ok)
{
    const uint8_t code = keycodeFor(keysym);
    if (!code) {
        *ok = false;
        return;
    }
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

bool XSession::pressKey(uint32_t keysym)
{
    bool ok = true;
    fakeKey(keysym, true, &ok);
    return ok;
}

bool XSession::keyUp(uint32_t keysym)
{
    bool ok = true;
    fakeKey(keysym, false, &ok);
    return ok;
}

bool XSession::tapKey(uint32_t keysym)
{
    // When the press could not be sent, the release is skipped.
    return pressKey(keysym) && keyUp(keysym);
}

void XSession::movePointer(int x, int y)
{
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
    sync();
}

void XSession::button(int number, bool down)
{
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(number), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

void XSession::drag(int x1, int y1, int x2, int y2)
{
    movePointer(x1, y1);
    sleepMs(20);
    button(1, true);
    sleepMs(20);
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point. From 100
        // to 200, step 1 is at 108, step 7 at 158 and step 12 at 200.
        movePointer(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        sleepMs(8);
    }
    sleepMs(20);
    button(1, false);
}

void XSession::sync()
{
    // The server handles the requests of one client in order, so the reply to this small request
    // proves that all earlier ones were processed.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Does not free the event; that is left to the caller.
void XSession::handle(xcb_generic_event_t *event)
{
    // The top bit marks events sent by another client with SendEvent; masking it treats both kinds
    // alike. Type 0 is an error reply.
    switch (event->response_type & 0x7f) {
    case 0: {
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
        // A window may vanish between its MapNotify and our look at it; nothing else is expected.
        if (error->error_code != XCB_WINDOW && error->error_code != XCB_DRAWABLE)
            std::fprintf(stderr, "latency-probe: X error %d (request %d)\n", error->error_code,
                         error->major_code);
        break;
    }
    case XCB_EXPOSE: {
        const auto *e = reinterpret_cast<const xcb_expose_event_t *>(event);
        if (e->window == scene)
            xcb_copy_area(c, scenePixmap, scene, copyGc, int16_t(e->x), int16_t(e->y), int16_t(e->x),
                          int16_t(e->y), e->width, e->height);
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (e->window == scene)
            sceneMapped = true;
        else if (!ours(e->window))
            mapped.push_back({e->window, Clock::now()});
        break;
    }
    case XCB_UNMAP_NOTIFY:
        // emplace keeps an existing entry, so a window that is unmapped and then destroyed retains
        // the time of the unmap.
        gone.emplace(reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window, Clock::now());
        break;
    case XCB_DESTROY_NOTIFY:
        gone.emplace(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window, Clock::now());
        break;
    case XCB_SELECTION_CLEAR:
    case XCB_SELECTION_NOTIFY:
    case XCB_PROPERTY_NOTIFY:
        if (onSelectionEvent)
            onSelectionEvent(event);
        break;
    default:
        break;
    }
}

void XSession::drainEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        handle(event);
        std::free(event);
    }
    // Handling an expose event queues a copy request, which leaves for the server here.
    xcb_flush(c);
}

// `done` is tested at least once, even when the deadline has already passed, and may itself make
// requests to the server.
bool XSession::waitUntil(TimePoint deadline, const std::function<bool()> &done)
{
    for (;;) {
        drainEvents();
        if (done())
            return true;
        // Round trips inside `done` may have queued events without the socket being readable.
        if (xcb_generic_event_t *queued = xcb_poll_for_queued_event(c)) {
            handle(queued);
            std::free(queued);
            continue;
        }
        const double left = msSince(Clock::now(), deadline);
        if (left <= 0 || xcb_connection_has_error(c))
            return false;
        pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
        // The cap of 50 ms keeps the nanoseconds below the one second that timespec allows. A
        // remainder of 0.4 ms becomes 400000 ns, which the whole milliseconds of poll() could not
        // express.
        timespec wait = {0, long(std::min(left, 50.0) * 1e6)};
        ppoll(&fd, 1, &wait, nullptr);
    }
}
