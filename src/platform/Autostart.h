// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Launch at login for the program itself. The status is read back from the system every
// time, so a change made elsewhere (a desktop's startup settings) shows at the next read.
class Autostart {
public:
    virtual ~Autostart() = default;

    virtual bool isEnabled() const = 0;
    // Registers (true) or unregisters (false). On failure returns false with the reason.
    virtual bool setEnabled(bool enabled, QString *error) = 0;

    // The menu's and the settings window's command: unregisters when enabled, registers
    // otherwise, logs "login item: " + the reason when that fails, and returns the status
    // read afterwards, so the caller shows the real state also after a failure.
    bool toggle();

    // The user's own autostart entry (XDG autostart; in a Flatpak sandbox, the Background
    // portal's).
    static Autostart &system();
};
