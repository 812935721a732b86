// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHotKeyGrabber.h"
#include "TestSupport.h"
#include "shortcut/HotKeyCenter.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A combination other than the default one. It holds control, so it passes the check for modifiers
// and can be registered.
constexpr Shortcut ctrlOptK{40, Shortcut::control | Shortcut::option};

// The center owns the grabber, and the test keeps a plain pointer to read its counters. That
// pointer is good only while the center lives. Each test gets a new fixture, so the counters start
// at zero.
class HotKeyCenterTest : public testing::Test {
protected:
    FakeHotKeyGrabber *grabber = new FakeHotKeyGrabber;
    std::unique_ptr<HotKeyCenter> center =
        std::make_unique<HotKeyCenter>(std::unique_ptr<HotKeyGrabber>(grabber));
    int fired = 0;

    void SetUp() override
    {
        // The translator is static and outlives a test. Clearing it keeps the key names expected
        // in the log independent of what was set before.
        Shortcut::setKeyTranslator(nullptr);
        // Starts each test with no log, so that checks for an empty log or a single line see only
        // their own test's output.
        QFile::remove(appLogPath());
        center->action = [this] { ++fired; };
    }
};

TEST_F(HotKeyCenterTest, RegisteringTwiceReleasesTheFirstGrabAndSucceedsBothTimes)
{
    EXPECT_TRUE(center->registerShortcut(Shortcut::defaultShortcut()));
    EXPECT_TRUE(center->registerShortcut(Shortcut::defaultShortcut()));
    EXPECT_EQ(grabber->grabs, 2);
    // Only the first grab is given back; the second is still held when the test looks.
    EXPECT_EQ(grabber->releases, 1);
    EXPECT_EQ(center->registered(), Shortcut::defaultShortcut());
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(HotKeyCenterTest, ATakenCombinationFailsWithOneLogLineAndLeavesNothingRegistered)
{
    ASSERT_TRUE(center->registerShortcut(ctrlOptK));
    // Makes the fake refuse this one combination, as if another program held it.
    grabber->taken.insert({19, Shortcut::defaultShortcut().mods});
    EXPECT_FALSE(center->registerShortcut(Shortcut::defaultShortcut()));
    // The earlier shortcut is not restored after the failure, so neither the old nor the new one
    // works until a later registration succeeds.
    EXPECT_EQ(center->registered(), std::nullopt);
    EXPECT_EQ(grabber->current, std::nullopt) << "the earlier registration must be gone";
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" hotkey ⌃⇧⌘2 failed (10)"))) << lines[0].toStdString();
}

// Only a damaged preferences file brings a bare key here; grabbing it would take that key
// from every application.
TEST_F(HotKeyCenterTest, ACombinationWithoutCtrlOrCmdIsNeverGrabbed)
{
    // No modifier, shift alone and command alone are all refused.
    for (const Shortcut s :
         {Shortcut{19, 0}, Shortcut{19, Shortcut::shift}, Shortcut{19, Shortcut::command}}) {
        EXPECT_FALSE(center->registerShortcut(s));
        EXPECT_EQ(center->registered(), std::nullopt);
    }
    // The refusal comes before the grabber is asked, so it counts no attempt at all.
    EXPECT_EQ(grabber->grabs, 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("hotkey 2 failed (-2)"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("hotkey ⌘2 failed (-2)")));
}

TEST_F(HotKeyCenterTest, APressRunsTheActionOnTheNextTurnOfTheLoop)
{
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut()));
    grabber->press();
    EXPECT_EQ(fired, 0) << "the action must not run inside the platform's dispatch";
    EXPECT_TRUE(waitFor([&] { return fired == 1; }, 3000));
    // Keeps the loop turning a little longer to show that one press does not run the action twice.
    settle(50);
    EXPECT_EQ(fired, 1);
}

TEST_F(HotKeyCenterTest, TheActionIsReadWhenThePressIsHandled)
{
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut()));
    int replaced = 0;
    grabber->press();
    // Swapped after the press but before the loop turns. The new action runs and the old one does
    // not, so a queued press carries no copy of the action.
    center->action = [&replaced] { ++replaced; };
    EXPECT_TRUE(waitFor([&] { return replaced == 1; }, 3000));
    EXPECT_EQ(fired, 0);

    center->action = nullptr;
    grabber->press();
    settle(50); // nothing to run, nothing breaks
    EXPECT_EQ(replaced, 1);
}

TEST_F(HotKeyCenterTest, UnregisterReleasesTheGrab)
{
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut()));
    center->unregister();
    EXPECT_EQ(grabber->current, std::nullopt);
    EXPECT_EQ(center->registered(), std::nullopt);
    // A second call finds nothing registered and must not release again, so the count stays at 1.
    center->unregister();
    EXPECT_EQ(grabber->releases, 1);
}

TEST_F(HotKeyCenterTest, APressPendingWhenTheCenterGoesAwayDoesNothing)
{
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut()));
    grabber->press();
    // Destroys the grabber too, so it must not be touched from here on. fired belongs to the
    // fixture and can still be read.
    center.reset();
    settle(50);
    EXPECT_EQ(fired, 0);
}

} // namespace
