// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/Shortcut.h"

#include <functional>

// The platform's system-wide key grab: one combination at a time. The X11 implementation
// grabs on the root window; tests use a fake.
class HotKeyGrabber {
public:
    // Status where this session offers no global grab (no X connection, a Wayland session).
    static constexpr int unavailableStatus = -1;
    // Status of a desktop portal that refused the combination after grab() had returned.
    static constexpr int portalRefusedStatus = -3;

    virtual ~HotKeyGrabber() = default;

    // Grabs the combination, replacing nothing: the caller releases first. Returns 0 on
    // success, else the platform's status (X11: the error code, 10 when another client holds
    // the combination; unavailableStatus where this session offers none). On failure nothing
    // stays grabbed.
    virtual int grab(const Shortcut &shortcut) = 0;
    // Releases the current grab, if any.
    virtual void release() = 0;

    // Called on the main thread, inside the platform's event dispatch, once per press of the
    // grabbed combination (auto-repeat and releases excluded).
    std::function<void()> onPress;
    // Where the desktop answers later (a portal), grab() returns 0 at once and a refusal
    // comes here, on the main thread, with the status; nothing is grabbed then.
    std::function<void(int status)> onLateFailure;
};
