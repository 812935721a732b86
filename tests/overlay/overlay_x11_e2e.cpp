// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay on a real X server, driven by real input from xdotool (XTEST): placement over
// the screen, the keyboard taken and given back, a pointer drag opening the canvas, a corner
// drag resizing it with the marks kept on screen. The same tests run at scale 1 and, in a
// second binary, under QT_SCALE_FACTOR=2, where input positions are device pixels.
// TESSEL_E2E_SHOTS=DIR saves a screenshot of the annotated overlay there.
#include "Wait.h"
#include "app/SessionPlatform.h"
#include "overlay/OverlayController.h"
#include "base/Preferences.h"

#include "overlay/CanvasView.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayWindow.h"

#include "Printers.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

void settle(int ms = 150)
{
    waitFor([] { return false; }, ms);
}

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Another X client with a window of its own, to see where the keyboard goes.
class OtherClient {
public:
    OtherClient()
    {
        c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        win = xcb_generate_id(c);
        const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 20, 20, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
        xcb_map_window(c, win);
        xcb_flush(c);
        settle(50);
    }
    ~OtherClient() { xcb_disconnect(c); }

    void takeFocus()
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, win, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }

    // An active grab, as a client with an open menu holds one.
    bool grabKeyboard()
    {
        xcb_grab_keyboard_reply_t *r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, win, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        free(r);
        return ok;
    }
    void ungrabKeyboard()
    {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }

    // Key presses that reached the window since the last call, waiting up to ms for one.
    int keyPresses(int ms)
    {
        int n = 0;
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_KEY_PRESS)
                    ++n;
                free(e);
            }
            QThread::msleep(2);
        } while (n == 0 && t.elapsed() < ms);
        return n;
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t *c;
    xcb_window_t win;
};

bool overrideRedirect(WId window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool result = a && a->override_redirect;
    free(a);
    xcb_disconnect(c);
    return result;
}

class OverlayOnX11 : public testing::Test {
protected:
    QScreen *screen = QGuiApplication::primaryScreen();
    QSize points = screen->geometry().size();
    qreal dpr = screen->devicePixelRatio();
    std::unique_ptr<OverlayController> overlay;
    int closes = 0;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The frozen screen at the screen's pixel density, as the grab delivers it.
        QImage shot((QSizeF(points) * dpr).toSize(), QImage::Format_RGB32);
        QPainter p(&shot);
        QLinearGradient g(0, 0, shot.width(), shot.height());
        g.setColorAt(0, QColor(214, 226, 240));
        g.setColorAt(1, QColor(96, 122, 160));
        p.fillRect(shot.rect(), g);
        p.setPen(QColor(60, 70, 90));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
        for (int y = 60; y < shot.height(); y += 120)
            p.drawText(40, y, QStringLiteral("Tessel frozen screen — dòng %1").arg(y));
        p.end();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        overlay = std::make_unique<OverlayController>(shot, screen, sessionPlatform(), Preferences::standard());
        overlay->onClose = [this] { ++closes; };
    }

    void TearDown() override
    {
        if (overlay)
            overlay->dismiss();
        overlay.reset();
        settle(50);
    }

    void presentAndWait()
    {
        overlay->present();
        ASSERT_TRUE(waitFor([&] { return overlay->window()->windowHandle()->isExposed(); }));
        ASSERT_TRUE(overlay->window()->hasKeys());
        ASSERT_TRUE(waitFor([&] { return overlay->window()->isActiveWindow(); }));
        settle();
    }

    // Overlay space (points, y up) to root-window device pixels.
    QStringList rootPos(QPointF p) const
    {
        const QPointF view = overlay->backdrop()->toView(p) + screen->geometry().topLeft();
        return {QString::number(qRound(view.x() * dpr)), QString::number(qRound(view.y() * dpr))};
    }

    // One xdotool run: press at the first point, move through the others, release.
    void drag(const QList<QPointF> &path)
    {
        QStringList args = QStringList{QStringLiteral("mousemove")} + rootPos(path.first());
        args << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int i = 1; i < path.size(); ++i)
            args << QStringLiteral("mousemove") << rootPos(path[i]);
        args << QStringLiteral("mouseup") << QStringLiteral("1");
        ASSERT_TRUE(xdotool(args));
    }

    QRectF s0() const
    {
        const QPointF c(points.width() / 2.0, points.height() / 2.0);
        return {c.x() - 350, c.y() - 225, 700, 450};
    }

    void openCanvas()
    {
        const QRectF s = s0();
        drag({s.topLeft(), s.center(), s.bottomRight()});
        ASSERT_TRUE(waitFor([&] { return overlay->canvas() != nullptr; }));
        settle();
    }

    void screenshot(const QString &name)
    {
        const QByteArray dir = qgetenv("TESSEL_E2E_SHOTS");
        if (dir.isEmpty())
            return;
        settle(300);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     QDir(QString::fromLocal8Bit(dir)).filePath(name)});
    }
};

TEST_F(OverlayOnX11, CoversTheScreenAboveTheWindowManagerAndHoldsTheKeyboard)
{
    presentAndWait();
    EXPECT_EQ(overlay->window()->geometry(), screen->geometry());
    EXPECT_EQ(overlay->window()->screen(), screen);
    EXPECT_TRUE(overrideRedirect(overlay->window()->winId()));
    EXPECT_TRUE(overlay->window()->holdsKeyboard());
    EXPECT_EQ(QGuiApplication::focusWindow(), overlay->window()->windowHandle());
}

TEST_F(OverlayOnX11, PointerDragOpensTheCanvasAtTheDraggedRectangle)
{
    presentAndWait();
    openCanvas();
    EXPECT_EQ(overlay->canvasFrame(), s0());
    EXPECT_EQ(overlay->session().image().size(), (QSizeF(700, 450) * dpr).toSize());
    if (qgetenv("QT_SCALE_FACTOR") == "2") {
        EXPECT_EQ(points, QSize(1440, 900));
        EXPECT_EQ(overlay->session().image().size(), QSize(1400, 900));
    }
    EXPECT_TRUE(overlay->toolbar()->isVisible());
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route
    // Real keys reach the canvas through the grab.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("r")}));
    EXPECT_TRUE(waitFor([&] { return overlay->session().document().tool() == Tool::rect; }));
    EXPECT_EQ(overlay->toolbar()->tool(), Tool::rect);
}

TEST_F(OverlayOnX11, CornerDragResizesAndTheMarksStayOnScreen)
{
    presentAndWait();
    openCanvas();
    const QRectF s = s0();
    // An arrow drawn with the real pointer inside the canvas.
    drag({{s.left() + 100, s.bottom() - 80},
          {s.left() + 200, s.bottom() - 120},
          {s.left() + 300, s.bottom() - 160}});
    ASSERT_TRUE(waitFor([&] { return overlay->session().document().marks().size() == 1; }));
    const QPointF p0 = overlay->session().document().marks()[0].points[0];
    auto onScreen = [&](QPointF canvasPoint) {
        const QRectF f = *overlay->canvasFrame();
        return QPointF(f.left() + canvasPoint.x(), f.bottom() - canvasPoint.y()); // overlay space
    };
    const QPointF before = onScreen(p0);

    // The bottom-left corner out by (50, 30) in two steps, grabbed 3 points inside the
    // canvas: the canvas declines the press and hides, the backdrop gets the drag.
    const QPointF grab = s.topLeft() + QPointF(3, 3);
    drag({grab, grab - QPointF(25, 15), grab - QPointF(50, 30)});
    ASSERT_TRUE(waitFor([&] { return overlay->canvasFrame()->size() == QSizeF(750, 480); }))
        << "canvas frame " << testing::PrintToString(*overlay->canvasFrame());
    EXPECT_EQ(overlay->canvasFrame(), QRectF(s.x() - 50, s.y() - 30, 750, 480));
    EXPECT_TRUE(overlay->canvas()->isVisible());
    const QPointF p1 = overlay->session().document().marks()[0].points[0];
    EXPECT_EQ(p1, p0 + QPointF(50, 0));
    EXPECT_EQ(onScreen(p1), before);
    EXPECT_EQ(overlay->session().image().size(), (QSizeF(750, 480) * dpr).toSize());
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route

    // The top-right corner in by (100, 40), grabbed from inside too.
    const QPointF tr = QPointF(s.right(), s.bottom()) - QPointF(4, 4);
    drag({tr, tr - QPointF(50, 20), tr - QPointF(100, 40)});
    ASSERT_TRUE(waitFor([&] { return overlay->canvasFrame()->size() == QSizeF(650, 440); }))
        << "canvas frame " << testing::PrintToString(*overlay->canvasFrame());
    EXPECT_EQ(overlay->session().document().marks()[0].points[0], p0 + QPointF(50, -40));
    EXPECT_EQ(onScreen(overlay->session().document().marks()[0].points[0]), before);
    EXPECT_TRUE(overlay->canvas()->isVisible());
    screenshot(QStringLiteral("overlay-annotated.png"));
}

TEST_F(OverlayOnX11, ControlDragInsideTheCanvasMovesTheSelection)
{
    presentAndWait();
    openCanvas();
    const QRectF f = *overlay->canvasFrame();
    QStringList args{QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("mousemove")};
    args << rootPos(f.center()) << QStringLiteral("mousedown") << QStringLiteral("1")
         << QStringLiteral("mousemove") << rootPos(f.center() + QPointF(-20, 10))
         << QStringLiteral("mousemove") << rootPos(f.center() + QPointF(-40, 20)) << QStringLiteral("mouseup")
         << QStringLiteral("1") << QStringLiteral("keyup") << QStringLiteral("ctrl");
    ASSERT_TRUE(xdotool(args));
    ASSERT_TRUE(waitFor([&] { return overlay->canvasFrame() == f.translated(-40, 20); }))
        << "canvas frame " << testing::PrintToString(*overlay->canvasFrame());
    EXPECT_TRUE(overlay->canvas()->isVisible());
    EXPECT_EQ(overlay->session().document().marks().size(), 0); // the drag made no mark
}

QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Another program holds the keyboard when the overlay opens: the overlay says so, and its
// one retry on the next turn takes the keyboard once that program has let go.
TEST_F(OverlayOnX11, KeyRetryTakesTheKeyboardOnceItIsFree)
{
    OtherClient other;
    ASSERT_TRUE(other.grabKeyboard());
    const qsizetype logged = logText().size();
    overlay->present();
    EXPECT_FALSE(overlay->window()->hasKeys());
    other.ungrabKeyboard();
    ASSERT_TRUE(waitFor([&] { return overlay->window()->hasKeys(); }, 2000));
    settle(200);
    const QString lines = logText().mid(logged);
    EXPECT_TRUE(lines.contains(QStringLiteral("overlay shown key=false")));
    EXPECT_EQ(lines.count(QStringLiteral("overlay key retry key=")), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("overlay key retry key=true")));
}

TEST_F(OverlayOnX11, KeyRetryHappensOnceAndSaysWhenItFailed)
{
    OtherClient other;
    ASSERT_TRUE(other.grabKeyboard());
    const qsizetype logged = logText().size();
    overlay->present();
    settle(300);
    const QString lines = logText().mid(logged);
    EXPECT_EQ(lines.count(QStringLiteral("overlay key retry key=")), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("overlay key retry key=false")));
    EXPECT_FALSE(overlay->window()->holdsKeyboard());
    other.ungrabKeyboard();
}

TEST_F(OverlayOnX11, EscapeClosesAndTheKeyboardGoesBack)
{
    OtherClient other;
    other.takeFocus();
    presentAndWait();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("a")}));
    EXPECT_EQ(other.keyPresses(300), 0); // the overlay has the keyboard
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitFor([&] { return closes == 1; }));
    EXPECT_FALSE(overlay->window()->isVisible());
    EXPECT_FALSE(overlay->window()->holdsKeyboard());
    other.takeFocus();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("b")}));
    EXPECT_EQ(other.keyPresses(2000), 1);
}

TEST_F(OverlayOnX11, RightClickOnTheAnnotatingOverlayClosesAndTheKeyboardGoesBack)
{
    OtherClient other;
    other.takeFocus();
    presentAndWait();
    openCanvas();
    ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + rootPos({20, 20}) +
                        QStringList{QStringLiteral("click"), QStringLiteral("3")}));
    ASSERT_TRUE(waitFor([&] { return closes == 1; }));
    EXPECT_FALSE(overlay->window()->isVisible());
    other.takeFocus();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("b")}));
    EXPECT_EQ(other.keyPresses(2000), 1);
}

} // namespace
