// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11PageScroller.h"

#include "base/Log.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

// Scrolls another program's page by faking pointer motion and wheel clicks on a private X
// connection, which the scroller closes when destroyed. aim() has to come first: it stores the
// point scrollDown() moves the pointer to and the top-level window found there, which
// targetShown() then checks. The factory hands out a scroller only once the connection and the
// XTEST check have succeeded, and null otherwise.
class XTestScroller final : public PageScroller {
public:
    explicit XTestScroller(xcb_connection_t *c, xcb_window_t root) : c(c), root(root) {}
    ~XTestScroller() override { xcb_disconnect(c); }

    bool aim(QPoint at) override
    {
        point = at;
        xcb_translate_coordinates_reply_t *r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, root, root, int16_t(at.x()), int16_t(at.y())), nullptr);
        // child is the root's direct child at the point, so it is the window manager's frame where
        // there is one; 0 means bare root or a failed request.
        target = r ? r->child : 0;
        std::free(r);
        return target != 0;
    }

    bool scrollDown(int notches) override
    {
        // Detail 0 makes the coordinates absolute. The move is repeated on each call, as the
        // pointer may have left the point since.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(point.x()),
                            int16_t(point.y()), 0);
        for (int i = 0; i < notches; ++i) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        // A round trip: the events are in the server's queue before the frame is grabbed.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return !xcb_connection_has_error(c);
    }

    bool targetShown() override
    {
        if (!target)
            return false;
        xcb_get_window_attributes_reply_t *r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, target), nullptr);
        // No reply means the window is gone, which counts as not shown.
        const bool shown = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return shown;
    }

private:
    xcb_connection_t *c;
    xcb_window_t root;
    xcb_window_t target = 0;
    QPoint point;
};

} // namespace

std::unique_ptr<PageScroller> makeX11PageScroller()
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        // xcb_connect() returns an object even on failure, and that has to be disconnected too.
        xcb_disconnect(c);
        appLog(QStringLiteral("long capture: no X connection for the wheel"));
        return nullptr;
    }
    // This reply belongs to xcb's cache and must not be freed.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_test_id);
    if (!ext || !ext->present) {
        xcb_disconnect(c);
        appLog(QStringLiteral("long capture: the X server has no XTEST; the page is scrolled by hand"));
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    return std::make_unique<XTestScroller>(c, it.data->root);
}
