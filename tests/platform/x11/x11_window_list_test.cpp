// SPDX-License-Identifier: GPL-3.0-or-later
// The window list as a window manager keeps it: openbox on a fresh virtual X server, test
// windows of our own asked for at known places.
#include "Wait.h"
#include "capture/WindowFrames.h"
#include "platform/x11/X11WindowList.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

class X11WindowListTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        // openbox runs the --startup command once it manages the screen.
        startedFile = new QTemporaryFile;
        startedFile->open();
        const QString started = startedFile->fileName() + QStringLiteral(".started");
        wm = new QProcess;
        wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                              QStringLiteral("touch ") + started});
        wm->waitForStarted();
        managing = waitFor([&] { return QFile::exists(started); }, 5000, 10);
        QFile::remove(started);
    }
    static void TearDownTestSuite()
    {
        if (wm) {
            wm->terminate();
            wm->waitForFinished(3000);
            delete wm;
            wm = nullptr;
        }
        delete startedFile;
        startedFile = nullptr;
        if (c)
            xcb_disconnect(c);
        c = nullptr;
    }

    void SetUp() override
    {
        if (!wm)
            GTEST_SKIP() << "openbox is not installed (scripts/debian-test-packages.txt lists it)";
        // One connection for every test: window ids of a closed connection come back with the
        // next one, and the window manager may still be forgetting the old windows.
        if (!c)
            c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        ASSERT_TRUE(managing) << "openbox did not come up";
        ASSERT_TRUE(waitFor([&] { return X11WindowList::frames(c, root).isEmpty(); }, 5000, 10))
            << "windows of an earlier test are still listed";
    }

    void TearDown() override
    {
        if (c) {
            for (xcb_window_t w : windows)
                xcb_destroy_window(c, w);
            xcb_flush(c);
        }
        windows.clear();
    }

    // A window whose frame the window manager is asked to put with its top-left corner at
    // `at` (user-specified position, north-west gravity), with a client area of `size`.
    xcb_window_t makeWindow(QPoint at, QSize size)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, int16_t(at.x()), int16_t(at.y()),
                          uint16_t(size.width()), uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        // WM_NORMAL_HINTS: USPosition | USSize | PPosition | PSize | PWinGravity, gravity NorthWest.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8 | 512;
        hints[1] = uint32_t(at.x());
        hints[2] = uint32_t(at.y());
        hints[3] = uint32_t(size.width());
        hints[4] = uint32_t(size.height());
        hints[17] = 1;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        xcb_map_window(c, w);
        xcb_flush(c);
        windows.push_back(w);
        return w;
    }

    // The frame extents the window manager put on w, read once it has set them.
    WindowFrames::Extents extentsOf(xcb_window_t w)
    {
        const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
        WindowFrames::Extents e;
        EXPECT_TRUE(waitFor(
            [&] {
                xcb_get_property_reply_t *r = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
                const bool set = r && xcb_get_property_value_length(r) == 16;
                if (set) {
                    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
                    e = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
                }
                std::free(r);
                return set;
            },
            5000, 10));
        return e;
    }

    // Waits until the list holds exactly `count` frames and the last has its top-left at `at`.
    QList<QRect> framesOnceSettled(qsizetype count, QPoint lastAt, const QList<xcb_window_t> &skip = {})
    {
        QList<QRect> frames;
        waitFor(
            [&] {
                frames = X11WindowList::frames(c, root, skip);
                return frames.size() == count && (count == 0 || frames.last().topLeft() == lastAt);
            },
            5000, 10);
        return frames;
    }

    static inline QProcess *wm = nullptr;
    static inline QTemporaryFile *startedFile = nullptr;
    static inline bool managing = false;
    static inline xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    std::vector<xcb_window_t> windows;
};

TEST_F(X11WindowListTest, FramesAreWhereTheWindowsWereAskedForWithTheirDecorations)
{
    const xcb_window_t lower = makeWindow(QPoint(100, 120), QSize(400, 300));
    const WindowFrames::Extents e = extentsOf(lower);
    EXPECT_GT(e.top, 0) << "openbox draws a title bar";
    framesOnceSettled(1, QPoint(100, 120));
    const xcb_window_t upper = makeWindow(QPoint(300, 250), QSize(500, 200));
    ASSERT_EQ(extentsOf(upper), e);

    const QList<QRect> frames = framesOnceSettled(2, QPoint(300, 250));
    ASSERT_EQ(frames.size(), 2);
    const QRect lowerFrame(100, 120, 400 + e.left + e.right, 300 + e.top + e.bottom);
    const QRect upperFrame(300, 250, 500 + e.left + e.right, 200 + e.top + e.bottom);
    EXPECT_EQ(frames[0], lowerFrame);
    EXPECT_EQ(frames[1], upperFrame) << "the window mapped last is on top";

    EXPECT_EQ(WindowFrames::frameAt(frames, QPoint(350, 300)), upperFrame);
    EXPECT_EQ(WindowFrames::frameAt(frames, QPoint(150, 150)), lowerFrame);
    EXPECT_EQ(WindowFrames::frameAt(frames, QPoint(1200, 800)), std::nullopt);

    // Our own windows are left out when asked.
    EXPECT_EQ(X11WindowList::frames(c, root, {upper}), QList<QRect>{lowerFrame});
}

TEST_F(X11WindowListTest, MinimisedAndWithdrawnWindowsAreNotListed)
{
    const xcb_window_t kept = makeWindow(QPoint(40, 40), QSize(200, 150));
    const xcb_window_t minimised = makeWindow(QPoint(300, 60), QSize(200, 150));
    const xcb_window_t withdrawn = makeWindow(QPoint(600, 80), QSize(200, 150));
    extentsOf(withdrawn);
    ASSERT_EQ(framesOnceSettled(3, QPoint(600, 80)).size(), 3);

    // Iconify through the window manager (ICCCM WM_CHANGE_STATE, IconicState) and unmap one.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = minimised;
    message.type = atom(c, "WM_CHANGE_STATE");
    message.data.data32[0] = 3;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_unmap_window(c, withdrawn);
    xcb_flush(c);

    const QList<QRect> frames = framesOnceSettled(1, QPoint(40, 40));
    ASSERT_EQ(frames.size(), 1) << frames.size();
    EXPECT_EQ(frames[0].topLeft(), QPoint(40, 40));
    (void)kept;
}

TEST(X11WindowListNoServerTest, NoDisplayGivesNoFrames)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999");
    EXPECT_TRUE(X11WindowList::frames().isEmpty());
    qputenv("DISPLAY", display);
}

} // namespace
