// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PortalHotKeyGrabber.h"

#include "base/Log.h"
#include "platform/wayland/GlobalShortcutsPortal.h"

#include <QCoreApplication>

namespace {
// The shortcut's description in the source language, which older versions gave the desktop
// in every language.
const char *const descriptionSource = QT_TRANSLATE_NOOP("PortalHotKeyGrabber", "Chụp một vùng màn hình");

// What the desktop lists the shortcut as (KDE: System Settings → Shortcuts), in the language
// installed when it is bound.
QString description()
{
    return QCoreApplication::translate("PortalHotKeyGrabber", descriptionSource);
}
} // namespace

PortalHotKeyGrabber::PortalHotKeyGrabber(QDBusConnection bus_, int probeTimeoutMs) : bus(std::move(bus_))
{
    GlobalShortcutsPortal::probe(
        bus, &context, [this](bool available, const QString &why) { answered(available, why); },
        probeTimeoutMs < 0 ? GlobalShortcutsPortal::probeTimeoutMs : probeTimeoutMs);
}

PortalHotKeyGrabber::~PortalHotKeyGrabber() = default;

int PortalHotKeyGrabber::grab(const Shortcut &shortcut)
{
    switch (state_) {
    case State::asking:
        wanted = shortcut;
        return 0;
    case State::portal:
        portal->bind(shortcut, description());
        return 0;
    case State::none:
        break;
    }
    return unavailableStatus;
}

void PortalHotKeyGrabber::release()
{
    wanted.reset();
    if (portal)
        portal->unbind();
}

void PortalHotKeyGrabber::answered(bool available, const QString &why)
{
    if (!available) {
        state_ = State::none;
        appLog(QStringLiteral("hotkey: no GlobalShortcuts portal (%1)").arg(why));
        wanted.reset();
        if (onLateFailure)
            onLateFailure(unavailableStatus);
        return;
    }
    state_ = State::portal;
    portal = std::make_unique<GlobalShortcutsPortal>(bus);
    portal->setOlderDescriptions({QString::fromUtf8(descriptionSource)});
    QObject::connect(portal.get(), &GlobalShortcutsPortal::activated, &context, [this] {
        if (onPress)
            onPress();
    });
    QObject::connect(portal.get(), &GlobalShortcutsPortal::bound, &context, [this](bool ok, const QString &error) {
        if (ok) {
            appLog(QStringLiteral("hotkey registered through the GlobalShortcuts portal (the desktop reports %1)")
                       .arg(portal->boundTrigger()));
            return;
        }
        appLog(QStringLiteral("hotkey: ") + error);
        // Without a session the desktop has no global shortcuts: the user binds the
        // command, as where the portal is missing.
        if (onLateFailure)
            onLateFailure(portal->hasSession() ? portalRefusedStatus : unavailableStatus);
    });
    if (wanted) {
        const Shortcut shortcut = *wanted;
        wanted.reset();
        portal->bind(shortcut, description());
    }
}
