#include "overlay/OverlayWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
} // namespace

OverlayWindow::OverlayWindow(QScreen *screen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           (onX11() ? Qt::X11BypassWindowManagerHint : Qt::WindowType(0))),
      screen_(screen)
{
    // Closing keeps the object; the controller drops it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    if (screen_) {
        setScreen(screen_);
        setGeometry(screen_->geometry());
    }
}

bool OverlayWindow::bypassesWindowManager() const
{
    return windowFlags() & Qt::X11BypassWindowManagerHint;
}

void OverlayWindow::setContentView(QWidget *view)
{
    content = view;
    view->setParent(this);
    view->setGeometry(rect());
}

void OverlayWindow::resizeEvent(QResizeEvent *)
{
    if (content)
        content->setGeometry(rect());
}

void OverlayWindow::applyServerBackground()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!serverBackground || !onX11() || !x11)
        return;
    xcb_connection_t *c = x11->connection();
    const auto window = xcb_window_t(winId());
    // The server takes a background only of the window's own depth.
    const xcb_get_geometry_cookie_t windowCookie = xcb_get_geometry(c, window);
    const xcb_get_geometry_cookie_t pixmapCookie = xcb_get_geometry(c, serverBackground);
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *windowGeometry = xcb_get_geometry_reply(c, windowCookie, &error);
    std::free(error);
    error = nullptr;
    xcb_get_geometry_reply_t *pixmapGeometry = xcb_get_geometry_reply(c, pixmapCookie, &error);
    std::free(error);
    if (windowGeometry && pixmapGeometry && windowGeometry->depth == pixmapGeometry->depth)
        xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &serverBackground);
    std::free(windowGeometry);
    std::free(pixmapGeometry);
}

void OverlayWindow::makeKeyAndOrderFront()
{
    applyServerBackground();
    if (bypassesWindowManager()) {
        if (screen_)
            setGeometry(screen_->geometry());
        show();
    } else {
        showFullScreen();
    }
    // Without a window manager nothing raises or focuses the window for us.
    raise();
    activateWindow();
    grabKeyboardNow();
}

void OverlayWindow::orderOut()
{
    releaseKeyboardNow();
    hide();
}

bool OverlayWindow::isKey() const
{
    if (!isVisible())
        return false;
    // On X11 the grab is what brings every key here, before the focus change has even
    // arrived from the server and whatever another window manager does with the focus.
    return onX11() ? keyboardHeld : isActiveWindow();
}

void OverlayWindow::grabKeyboardNow()
{
    // An override-redirect window never gets the focus from the window manager; the grab
    // sends every key to it while it is up, whoever had the focus before.
    if (!onX11() || keyboardHeld || !windowHandle() || !isVisible())
        return;
    keyboardHeld = windowHandle()->setKeyboardGrabEnabled(true);
}

void OverlayWindow::releaseKeyboardNow()
{
    if (!keyboardHeld)
        return;
    if (windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    keyboardHeld = false;
}
