// SPDX-License-Identifier: GPL-3.0-or-later
// The combination as the GlobalShortcutsPortal is asked for it (freedesktop shortcut text).

#include "platform/wayland/GlobalShortcutsPortal.h"

#include <gtest/gtest.h>

namespace {

struct TriggerCase {
    const char *name;
    Shortcut shortcut;
    const char *trigger;
};

TEST(GlobalShortcutsTrigger, ModifiersInOrderThenTheUsKeyInXkbSpelling)
{
    constexpr uint32_t ctrl = Shortcut::control, alt = Shortcut::option, shift = Shortcut::shift,
                       super = Shortcut::command;
    const TriggerCase cases[] = {
        {"default", Shortcut::defaultShortcut(), "CTRL+SHIFT+LOGO+2"},
        {"letter is lower case", {0, ctrl | super}, "CTRL+LOGO+a"},
        {"space", {49, alt | shift}, "ALT+SHIFT+space"},
        {"return", {36, ctrl | shift}, "CTRL+SHIFT+Return"},
        {"function key", {96, ctrl | alt}, "CTRL+ALT+F5"},
        {"all four", {19, super | shift | alt | ctrl}, "CTRL+ALT+SHIFT+LOGO+2"},
    };
    for (const TriggerCase &c : cases)
        EXPECT_EQ(GlobalShortcutsPortal::trigger(c.shortcut).toStdString(), c.trigger) << c.name;
}

} // namespace
