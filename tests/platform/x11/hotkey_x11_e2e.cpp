// SPDX-License-Identifier: GPL-3.0-or-later
// The hotkey on a real X server: keys typed with xdotool, a second client from hotkey_holder.
#include "HotKeyHolder.h"
#include "TestSupport.h"
#include "shortcut/HotKeyCenter.h"
#include "platform/x11/X11HotKeyGrabber.h"
#include "platform/x11/X11Session.h"

#include <QFile>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

// Registers shortcuts through HotKeyCenter and checks them from outside: xdotool types the keys
// and HotKeyHolder, a second client, tries to take the same combinations. Its statuses are one X
// error code per lock-key variant, where 0 means it got the grab and 10 is BadAccess, so they show
// which variants our side holds. The last two tests leave the fixture out: one feeds events
// straight into the grabber's filter, the other gives it no connection.
constexpr Shortcut ctrlOptK{40, Shortcut::control | Shortcut::option};
// What the default shortcut's modifiers become in an X event's state, as the filter test confirms
// through x11Modifiers().
constexpr int defaultMask = xControl | xShift | xSuper;

class HotKeyX11Test : public testing::Test {
protected:
    HotKeyCenter center{std::make_unique<X11HotKeyGrabber>(X11Session::connection())};
    int fired = 0;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test types keys without
        // a connection.
        ASSERT_NE(X11Session::connection(), nullptr) << "needs the X11 platform";
        // The log is a file that outlasts a test, so old lines would satisfy the checks on its
        // text.
        QFile::remove(appLogPath());
        center.action = [this] { ++fired; };
    }

    // Types the keys and reports how often the action ran because of it.
    int firesFor(const QString &keys)
    {
        // Counts from the present value, so earlier presses in the same test do not matter. A
        // combination expected not to fire uses up the whole 800 ms.
        const int before = fired;
        EXPECT_TRUE(xdotool({QStringLiteral("key"), keys}));
        waitFor([&] { return fired > before; }, 800);
        settle(150); // a release or a second delivery would show here
        return fired - before;
    }
};

TEST_F(HotKeyX11Test, FiresOncePerPressWhateverTheLockKeys)
{
    ASSERT_TRUE(center.registerShortcut(Shortcut::defaultShortcut()));
    const QString keys = QStringLiteral("ctrl+shift+super+2");
    EXPECT_EQ(firesFor(keys), 1);
    // Each toggle lasts until the next one, so the presses cover no lock, Num Lock, both, then
    // Caps Lock alone.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    EXPECT_EQ(firesFor(keys), 1) << "Num Lock on";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    EXPECT_EQ(firesFor(keys), 1) << "Num Lock and Caps Lock on";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    EXPECT_EQ(firesFor(keys), 1) << "Caps Lock on";
    // Turns the last lock off again; the lock state lives in the server and would carry over into
    // the next test.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    // Other combinations of the same key are not ours.
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+2")), 0);
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+alt+2")), 0);
}

TEST_F(HotKeyX11Test, HoldsTheCombinationInEveryLockVariant)
{
    ASSERT_TRUE(center.registerShortcut(Shortcut::defaultShortcut()));
    HotKeyHolder other(xKey2, defaultMask);
    // BadAccess for all four variants: the plain combination, with Num Lock, with Caps Lock and
    // with both. A 0 among them would mean a lock state in which the hotkey is not ours.
    EXPECT_EQ(other.statuses, QStringLiteral("10 10 10 10"));
}

TEST_F(HotKeyX11Test, ACombinationAnotherClientHoldsFailsWithBadAccessAndDropsTheEarlierGrab)
{
    ASSERT_TRUE(center.registerShortcut(ctrlOptK));
    HotKeyHolder other(xKey2, defaultMask);
    ASSERT_EQ(other.statuses, QStringLiteral("0 0 0 0"));
    EXPECT_FALSE(center.registerShortcut(Shortcut::defaultShortcut()));
    // A failed registration does not fall back to the earlier shortcut; nothing stays registered.
    EXPECT_EQ(center.registered(), std::nullopt);
    EXPECT_TRUE(logText().contains(QStringLiteral(" hotkey ⌃⇧⌘2 failed (10)\n"))) << logText().toStdString();
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+alt+k")), 0) << "the earlier registration must be gone";
}

TEST_F(HotKeyX11Test, AFailedGrabLeavesNoVariantBehind)
{
    // Someone holds only the Num Lock variant: ours fail there after the others succeeded.
    {
        HotKeyHolder numLockOnly(xKey2, defaultMask, {xNumLock});
        ASSERT_EQ(numLockOnly.statuses, QStringLiteral("0"));
        EXPECT_FALSE(center.registerShortcut(Shortcut::defaultShortcut()));
        // Asks for the three variants that are still free while the first holder keeps the fourth.
        // Any grab of ours left over from the failed attempt would turn a 0 into 10.
        HotKeyHolder rest(xKey2, defaultMask, {0, xLock, xLock | xNumLock});
        EXPECT_EQ(rest.statuses, QStringLiteral("0 0 0"));
    }
}

TEST_F(HotKeyX11Test, ReplacingAndUnregisteringMoveTheGrab)
{
    ASSERT_TRUE(center.registerShortcut(Shortcut::defaultShortcut()));
    // The same combination again must succeed and not count as taken by ourselves.
    ASSERT_TRUE(center.registerShortcut(Shortcut::defaultShortcut()));
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 1) << "registered twice, fires once";

    ASSERT_TRUE(center.registerShortcut(ctrlOptK));
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+alt+k")), 1);
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 0);
    {
        HotKeyHolder old(xKey2, defaultMask);
        EXPECT_EQ(old.statuses, QStringLiteral("0 0 0 0")) << "the old combination is free again";
    }

    center.unregister();
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+alt+k")), 0);
    // The option modifier is Mod1 on this server, so this is the X form of the shortcut just given
    // up.
    HotKeyHolder k(xKeyK, xControl | xMod1);
    EXPECT_EQ(k.statuses, QStringLiteral("0 0 0 0"));
}

TEST_F(HotKeyX11Test, ANewActionRunsOnTheNextPress)
{
    ASSERT_TRUE(center.registerShortcut(Shortcut::defaultShortcut()));
    int second = 0;
    center.action = [&second] { ++second; };
    // The new action does not touch fired, so 0 is right here, and the wait inside firesFor()
    // gives the press time to reach it. No new registration is needed.
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 0);
    EXPECT_EQ(second, 1);
}

// Fed straight to the filter: a held key repeats as presses without releases (Qt asks the
// server for detectable auto-repeat), and only the first one counts.
TEST(X11HotKeyGrabberTest, AutoRepeatAndReleasesDoNotFire)
{
    X11HotKeyGrabber grabber(X11Session::connection());
    int presses = 0;
    grabber.onPress = [&presses] { ++presses; };
    ASSERT_EQ(grabber.grab(Shortcut::defaultShortcut()), 0);
    EXPECT_EQ(grabber.x11Modifiers(Shortcut::defaultShortcut().mods), defaultMask) << "Super is Mod4 here";
    EXPECT_EQ(grabber.x11Modifiers(Shortcut::option), xMod1);

    // Builds a bare key event and returns the filter's verdict: true when the grabber takes the
    // event as its own, false when it passes it on.
    auto send = [&grabber](uint8_t type, uint8_t key, uint16_t state) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = key;
        e.state = state;
        return grabber.nativeEventFilter("xcb_generic_event_t", &e, nullptr);
    };
    EXPECT_TRUE(send(XCB_KEY_PRESS, xKey2, defaultMask | xNumLock));
    EXPECT_TRUE(send(XCB_KEY_PRESS, xKey2, defaultMask | xNumLock));
    EXPECT_TRUE(send(XCB_KEY_PRESS | 0x80, xKey2, defaultMask)); // a sent event is the same
    // Three presses without a release between them are one held key, though the filter consumed
    // each of them.
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(send(XCB_KEY_RELEASE, xKey2, defaultMask));
    EXPECT_EQ(presses, 1);
    // The release before it ended the hold, so this press counts. Caps Lock and the group bits in
    // the state must not spoil the match.
    EXPECT_TRUE(send(XCB_KEY_PRESS, xKey2, defaultMask | xLock | 0x2000 /* XKB group */));
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(send(XCB_KEY_RELEASE, xKey2, defaultMask));
    // Not ours: other modifiers, another key, a release without our press.
    EXPECT_FALSE(send(XCB_KEY_PRESS, xKey2, defaultMask | xMod1));
    EXPECT_FALSE(send(XCB_KEY_PRESS, xKeyK, defaultMask));
    // The hold already ended with the release above, so a second release belongs to nobody.
    EXPECT_FALSE(send(XCB_KEY_RELEASE, xKey2, defaultMask));
    EXPECT_EQ(presses, 2);
    grabber.release();
    // After release() even the exact combination passes through.
    EXPECT_FALSE(send(XCB_KEY_PRESS, xKey2, defaultMask));
}

TEST(X11HotKeyGrabberTest, WithoutAConnectionRegistrationFailsWithItsLogLine)
{
    QFile::remove(appLogPath());
    HotKeyCenter none{std::make_unique<X11HotKeyGrabber>(nullptr)};
    EXPECT_FALSE(none.registerShortcut(Shortcut::defaultShortcut()));
    // The status -1 tells a missing connection from a combination held by another client, which
    // logs 10. The count of 1 also rules out a line per lock variant.
    EXPECT_EQ(logText().count(QStringLiteral(" hotkey ⌃⇧⌘2 failed (-1)\n")), 1) << logText().toStdString();
}

} // namespace
