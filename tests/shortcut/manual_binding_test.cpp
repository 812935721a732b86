// SPDX-License-Identifier: GPL-3.0-or-later
// How the user binds `tessel --capture` where the desktop allows no global shortcut.

#include "shortcut/ManualBinding.h"

#include <gtest/gtest.h>

namespace {

// Asks ManualBinding::forDesktop for the command and instructions of several desktops, given as
// desktop name strings, and compares the results with a table. The command must match in full,
// while the instructions only need to hold one telling piece. A final check covers linuxName,
// which writes a shortcut with Linux modifier names.
struct BindingCase {
    const char *name;
    const char *desktop;
    Shortcut shortcut;
    const char *command;
    const char *mentions; // a piece the instructions must hold
};

TEST(ManualBinding, EachDesktopGetsItsOwnWayAndTheSavedKeys)
{
    // Control is part of this combination too, so the sway line reads Ctrl+Mod1+Shift+A and the
    // other desktops show Ctrl+Alt+Shift+A.
    const Shortcut altShiftA{0, Shortcut::option | Shortcut::shift | Shortcut::control};
    const BindingCase cases[] = {
        {"sway line", "sway", Shortcut::defaultShortcut(), "bindsym Ctrl+Shift+Mod4+2 exec tessel --capture",
         "~/.config/sway/config"},
        {"sway names Alt Mod1", "sway", altShiftA, "bindsym Ctrl+Mod1+Shift+A exec tessel --capture", "swaymsg reload"},
        {"gnome in a list", "ubuntu:GNOME", Shortcut::defaultShortcut(), "tessel --capture", "Ctrl+Shift+Super+2"},
        {"kde", "KDE", Shortcut::defaultShortcut(), "tessel --capture", "Phím tắt"},
        {"unknown desktop", "weston", altShiftA, "tessel --capture", "Ctrl+Alt+Shift+A"},
        {"no desktop", "", Shortcut::defaultShortcut(), "tessel --capture", "Ctrl+Shift+Super+2"},
    };
    for (const BindingCase &c : cases) {
        const ManualBinding b = ManualBinding::forDesktop(QString::fromUtf8(c.desktop), c.shortcut);
        EXPECT_EQ(b.command.toStdString(), c.command) << c.name;
        EXPECT_TRUE(b.instructions.contains(QString::fromUtf8(c.mentions))) << c.name << ": " << b.instructions.toStdString();
    }
    // Command reads Super here, while the bindsym line for sway calls the same modifier Mod4.
    EXPECT_EQ(ManualBinding::linuxName({49, Shortcut::control | Shortcut::command}).toStdString(), "Ctrl+Super+Space");
}

} // namespace
