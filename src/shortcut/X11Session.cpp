/*
 * Hands out the X connection Qt already holds, or null without an application, off X11, or for
 * global grabs under Wayland.
 */
#include "shortcut/X11Session.h"

#include <QGuiApplication>

xcb_connection_t *X11Session::connection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_connection_t *X11Session::globalGrabConnection()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    return connection();
}
