// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include "base/Log.h"
#include "base/Sandbox.h"
#include "platform/PortalAutostart.h"
#include "platform/XdgAutostart.h"

bool Autostart::toggle()
{
    QString error;
    if (!setEnabled(!isEnabled(), &error))
        appLog(QStringLiteral("login item: ") + error);
    return isEnabled();
}

Autostart &Autostart::system()
{
    // A sandbox asks the desktop portal for the login item; elsewhere the entry is written
    // into the autostart folder.
    if (Sandbox::flatpak()) {
        static PortalAutostart portal;
        return portal;
    }
    static XdgAutostart item;
    return item;
}
