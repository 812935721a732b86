// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/Shortcut.h"

#include <QString>

// Where a desktop lets no program register a global shortcut (Wayland without the
// GlobalShortcuts portal), the user binds `tessel --capture` in the desktop's own settings.
// This says how, for the desktop named by XDG_CURRENT_DESKTOP (a colon-separated list).
struct ManualBinding {
    // The steps, as the desktop names its settings.
    QString instructions;
    // What to paste: the sway configuration line, else the command itself.
    QString command;

    static ManualBinding forDesktop(const QString &currentDesktop, const Shortcut &shortcut);
    // The combination as Linux desktops write it: "Ctrl+Shift+Super+2".
    static QString linuxName(const Shortcut &shortcut);
};
