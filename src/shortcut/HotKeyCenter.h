// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/HotKeyGrabber.h"
#include "shortcut/Shortcut.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The one system-wide hotkey of the process. Registers a Shortcut through the platform's
// grabber, replaces it on request and turns each press into a call of `action` on the next
// turn of the main loop. Main thread only.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    explicit HotKeyCenter(std::unique_ptr<HotKeyGrabber> grabber, QObject *parent = nullptr);
    ~HotKeyCenter() override;

    // Makes `shortcut` the registered hotkey; true on success. Whatever happens, the earlier
    // registration is gone first. On failure one line "hotkey <display> failed (<status>)"
    // goes to the log and nothing is registered.
    bool registerShortcut(const Shortcut &shortcut);
    // Drops the registration, if any (the shortcut window does this while it records).
    void unregister();
    // The registered shortcut; nothing when none is registered.
    std::optional<Shortcut> registered() const { return ref; }
    // The status of the last registration: 0, the platform's failure status, or
    // refusedStatus. HotKeyGrabber::unavailableStatus means no global shortcut is possible
    // in this session at all.
    int lastStatus() const { return lastStatus_; }
    bool unavailable() const { return lastStatus_ == HotKeyGrabber::unavailableStatus; }
    // Called when a registration that had succeeded is refused later by the desktop, and
    // when the session turns out to allow no global shortcut (unavailable() then).
    std::function<void()> failedLater;

    // What a press does; read when the press is handled, so it may be replaced at any time.
    std::function<void()> action;

    // Status logged when a combination is refused without asking the platform: it lacks
    // ⌃ or ⌘ plus one more modifier, so grabbing it would take an ordinary key (or a
    // shifted one) away from every application.
    static constexpr int refusedStatus = -2;

private:
    void pressed();

    std::unique_ptr<HotKeyGrabber> grabber;
    std::optional<Shortcut> ref;
    int lastStatus_ = 0;
};
