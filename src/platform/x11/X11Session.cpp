// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Session.h"

#include <QGuiApplication>

// Takes the connection from Qt's native interface; Qt keeps owning it, so callers must not
// disconnect it.
xcb_connection_t *X11Session::connection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
