// SPDX-License-Identifier: GPL-3.0-or-later
// Two monitors side by side (LEFT 1440x900 at 0,0 and RIGHT 1280x1024 at 1440,0): the overlay
// for the right one covers exactly that monitor, leaves the left one alone, and a real pointer
// drag on it opens the canvas at the dragged rectangle of that screen.
#include "Wait.h"
#include "app/SessionPlatform.h"
#include "overlay/OverlayController.h"
#include "base/Preferences.h"

#include "overlay/CanvasView.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayWindow.h"

#include "Printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The top-level X window under a root position, or 0 for the root itself.
xcb_window_t topLevelAt(int x, int y)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t *r = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, root, root, int16_t(x), int16_t(y)), nullptr);
    const xcb_window_t child = r ? r->child : 0;
    free(r);
    xcb_disconnect(c);
    return child;
}

// A window's rectangle on the root, in device pixels.
QRect rootGeometry(WId window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_get_geometry_reply_t *g =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    const QRect r = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
    free(g);
    xcb_disconnect(c);
    return r;
}

QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

TEST(OverlayOnTwoMonitors, CoversOnlyItsScreenAndSelectsThere)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    QScreen *right = screenNamed(QStringLiteral("RIGHT"));
    ASSERT_TRUE(right);
    const qreal dpr = right->devicePixelRatio();
    const QSize points = right->geometry().size();
    // Qt keeps a screen's origin in device pixels and scales only its size.
    const QRect native(right->geometry().topLeft(), (QSizeF(points) * dpr).toSize());
    ASSERT_EQ(native, QRect(1440, 0, 1280, 1024));

    QImage shot(native.size(), QImage::Format_RGB32);
    shot.fill(QColor(120, 150, 90));
    OverlayController overlay(shot, right, sessionPlatform(), Preferences::standard());
    int closes = 0;
    overlay.onClose = [&] { ++closes; };
    overlay.present();
    ASSERT_TRUE(waitFor([&] { return overlay.window()->windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitFor([&] { return overlay.window()->isActiveWindow(); }));

    EXPECT_EQ(overlay.window()->geometry(), right->geometry());
    EXPECT_EQ(rootGeometry(overlay.window()->winId()), native);
    EXPECT_EQ(topLevelAt(1440 + 10, 10), xcb_window_t(overlay.window()->winId()));
    EXPECT_NE(topLevelAt(100, 100),
              xcb_window_t(overlay.window()->winId())); // the left screen is not covered
    EXPECT_EQ(overlay.backdrop()->size(), points);

    // A drag from (100, 100) to (500, 400) in the right screen's overlay space.
    auto root = [&](QPointF p) {
        const QPointF view = overlay.backdrop()->toView(p);
        return QStringList{QString::number(qRound(native.x() + view.x() * dpr)),
                           QString::number(qRound(native.y() + view.y() * dpr))};
    };
    QStringList args = QStringList{QStringLiteral("mousemove")} + root({100, 100});
    args << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("mousemove")
         << root({300, 250}) << QStringLiteral("mousemove") << root({500, 400}) << QStringLiteral("mouseup")
         << QStringLiteral("1");
    ASSERT_TRUE(xdotool(args));
    ASSERT_TRUE(waitFor([&] { return overlay.canvas() != nullptr; }));
    EXPECT_EQ(overlay.canvasFrame(), QRectF(100, 100, 400, 300));
    EXPECT_EQ(overlay.session().image().size(), (QSizeF(400, 300) * dpr).toSize());

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitFor([&] { return closes == 1; }));
}

} // namespace
