// SPDX-License-Identifier: GPL-3.0-or-later
// The combination as the GlobalShortcutsPortal is asked for it (freedesktop shortcut text),
// and which of KDE's shortcut components are the ones older versions left.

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

// Only a component named after an older version's random session token, with that token as
// its friendly name, holding nothing but the capture shortcut under one of the program's own
// descriptions, is removed; anything else is another program's, or the stable one.
TEST(GlobalShortcutsLeftOvers, OnlyTheProgramsOwnRandomTokenComponents)
{
    const QStringList ours{QStringLiteral("Capture a region"), QString::fromUtf8("Chụp một vùng màn hình")};
    using C = GlobalShortcutsPortal::KdeComponent;
    const auto capture = [](const char *text) { return QPair<QString, QString>(QStringLiteral("capture"), QString::fromUtf8(text)); };
    const struct {
        const char *name;
        C component;
        bool leftOver;
    } cases[] = {
        {"older version, Vietnamese", {"tessel1296279683", "tessel1296279683", {capture("Chụp một vùng màn hình")}}, true},
        {"older version, English", {"tessel4176148952", "tessel4176148952", {capture("Capture a region")}}, true},
        {"the stable component", {"org_merrow_tessel", "org_merrow_tessel", {capture("Capture a region")}}, false},
        {"letters after the digits", {"tessel12ab", "tessel12ab", {capture("Capture a region")}}, false},
        {"no digits", {"tessel", "tessel", {capture("Capture a region")}}, false},
        {"prefix of another name", {"tessellate1", "tessellate1", {capture("Capture a region")}}, false},
        {"another program's friendly name", {"tessel2024", "Tessel Board", {capture("Capture a region")}}, false},
        {"another description", {"tessel77", "tessel77", {capture("Capture the board")}}, false},
        {"another shortcut beside it",
         {"tessel78", "tessel78", {capture("Capture a region"), {QStringLiteral("paint"), QStringLiteral("Paint")}}},
         false},
        {"no shortcuts", {"tessel79", "tessel79", {}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GlobalShortcutsPortal::isLeftOver(c.component, ours), c.leftOver) << c.name;
}

} // namespace
