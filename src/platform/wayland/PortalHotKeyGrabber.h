// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/HotKeyGrabber.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>
#include <optional>

class GlobalShortcutsPortal;

// The capture shortcut of a Wayland session, through the GlobalShortcuts portal where the
// desktop has one. Whether it has one is asked when the grabber is made, and the answer
// comes later (the question may start the portal, which takes seconds): until then a grab
// is kept and reports success, and a "no" comes through onLateFailure with
// unavailableStatus, also when nothing is grabbed at that moment. A refusal of the portal
// comes the same way with portalRefusedStatus, or unavailableStatus when it refused the
// session itself (no working shortcuts on this desktop).
class PortalHotKeyGrabber final : public HotKeyGrabber {
public:
    enum class State { asking, portal, none };

    explicit PortalHotKeyGrabber(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 int probeTimeoutMs = -1);
    ~PortalHotKeyGrabber() override;

    int grab(const Shortcut &shortcut) override;
    void release() override;

    State state() const { return state_; }

private:
    void answered(bool available, const QString &why);

    QDBusConnection bus;
    // Receives the probe's answer; gone with the grabber, so no answer comes after it.
    QObject context;
    State state_ = State::asking;
    // The combination grabbed while the answer is awaited.
    std::optional<Shortcut> wanted;
    std::unique_ptr<GlobalShortcutsPortal> portal;
};
