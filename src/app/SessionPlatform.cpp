// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionPlatform.h"

#include "base/Log.h"
#include "platform/NullPlatform.h"
#include "platform/wayland/WaylandPlatform.h"
#include "platform/x11/X11Platform.h"

#include <QGuiApplication>

namespace {
// Holds the one slot that sessionPlatform() and installPlatform() share; it starts out empty.
std::unique_ptr<Platform> &installed()
{
    // Never destroyed at exit: images and windows of the platform may outlive static
    // destruction.
    static auto *platform = new std::unique_ptr<Platform>;
    return *platform;
}
} // namespace

std::unique_ptr<Platform> loadPlatform()
{
    const QString qpa = QGuiApplication::platformName();
    // A variable that is set but empty counts as no Wayland session.
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qpa == QLatin1String("xcb")) {
        if (waylandSession)
            appLog(QStringLiteral("running on Xwayland: the screen is grabbed by the fallback tool and no "
                                  "global shortcut can be registered"));
        return std::make_unique<X11Platform>(waylandSession ? X11Platform::Session::xwayland
                                                            : X11Platform::Session::x11);
    }
    // Matches by prefix, so variants such as "wayland-egl" are included.
    if (qpa.startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandPlatform>();
    return std::make_unique<NullPlatform>();
}

Platform &sessionPlatform()
{
    // Bound by reference, so the platform loaded here stays in the slot for later calls.
    std::unique_ptr<Platform> &platform = installed();
    if (!platform)
        platform = loadPlatform();
    return *platform;
}

void installPlatform(std::unique_ptr<Platform> platform)
{
    // References obtained earlier from sessionPlatform() dangle after this, so install before
    // handing the platform out. Installing null empties the slot, and the next sessionPlatform()
    // loads afresh.
    installed() = std::move(platform);
}

