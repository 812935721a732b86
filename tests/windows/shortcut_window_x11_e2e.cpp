// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut window on a real X server: real key presses (xdotool) reach the recording
// window, and the combinations it registers really fire.
#include "HotKeyHolder.h"
#include "TestSupport.h"
#include "base/Preferences.h"
#include "shortcut/HotKeyCenter.h"
#include "platform/x11/X11Platform.h"
#include "windows/ShortcutWindowController.h"
#include "platform/x11/X11HotKeyGrabber.h"
#include "platform/x11/X11Session.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include "base/Brand.h"

#include <gtest/gtest.h>

namespace {

// Drives a ShortcutWindowController and a HotKeyCenter that share one preferences file, then
// checks what was stored, what the window says and what fires. SetUp registers the saved shortcut
// and shows the window, so a test starts with a working hotkey and keyboard focus. Tests start
// recording, type a combination, then call firesFor to see whether the hotkey is live. The
// counters fired and changes, raised by callbacks, carry the results back to the test.
class ShortcutWindowX11Test : public testing::Test {
protected:
    // Declared before prefs, whose path is built from it; the folder is removed only after prefs
    // is destroyed.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    HotKeyCenter hotkeys{X11Platform(X11Platform::Session::x11).makeHotKeyGrabber()};
    int fired = 0;
    int changes = 0;
    // Declared last so it is destroyed first, while the hotkeys and prefs it was given still
    // exist.
    std::unique_ptr<ShortcutWindowController> window;

    void SetUp() override
    {
        ASSERT_NE(X11Session::connection(), nullptr) << "needs the X11 platform";
        X11Platform(X11Platform::Session::x11).installKeyNames();
        hotkeys.action = [this] { ++fired; };
        ASSERT_TRUE(hotkeys.registerShortcut(Shortcut::saved(prefs)));
        window = std::make_unique<ShortcutWindowController>(
            hotkeys, [this] { ++changes; }, prefs);
        window->show();
        // xdotool types into whichever window has the focus, so without this wait the recorded
        // keys could go elsewhere.
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == window->window(); }, 3000))
            << "the window must take the keyboard focus";
    }

    // Returns how many times the action ran for one press. The wait may time out, since 0 is a
    // valid answer; it ends at the first fire, and the 150 ms after it let a second one show up as
    // 2.
    int firesFor(const QString &keys)
    {
        const int before = fired;
        EXPECT_TRUE(xdotool({QStringLiteral("key"), keys}));
        waitFor([&] { return fired > before; }, 800);
        settle(150);
        return fired - before;
    }

    // Starts recording and types the keys into the window.
    void record(const QString &keys)
    {
        // Suits only combinations that end the recording, whether accepted or found taken. A
        // refused one keeps the window recording, so the last wait would fail after 3 seconds.
        window->recordButton()->click();
        ASSERT_TRUE(window->isRecording());
        ASSERT_TRUE(xdotool({QStringLiteral("key"), keys}));
        ASSERT_TRUE(waitFor([&] { return !window->isRecording(); }, 3000)) << keys.toStdString();
    }

    QColor messageColour() const { return window->message()->palette().color(QPalette::WindowText); }
};

TEST_F(ShortcutWindowX11Test, AReservedCombinationIsRefusedAndTheOldShortcutWorksAgain)
{
    // Not done through record(), which waits for the recording to end; here the message is the
    // sign that the keys arrived.
    window->recordButton()->click();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("shift+super+4")}));
    const QString refused =
        QStringLiteral("Đây là phím chụp màn hình của hệ thống. Nên giữ nó cho hệ thống để tránh xung đột.");
    ASSERT_TRUE(waitFor([&] { return window->message()->text() == refused; }, 3000));
    EXPECT_TRUE(readsAs(messageColour(), ShortcutWindowController::red(), window->message()->palette().color(QPalette::Window)));
    EXPECT_TRUE(window->isRecording()) << "a refused combination leaves the window waiting for another";
    // Esc ends the recording: the old shortcut is back.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitFor([&] { return !window->isRecording(); }, 3000));
    // The refused combination must not have reached the preferences.
    EXPECT_EQ(Shortcut::saved(prefs), Shortcut::defaultShortcut());
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 1);
}

TEST_F(ShortcutWindowX11Test, AnAcceptedCombinationIsStoredAndReplacesTheOldOne)
{
    record(QStringLiteral("ctrl+alt+k"));
    EXPECT_EQ(window->message()->text(), QStringLiteral("Đã đổi phím tắt thành Ctrl+Alt+K."));
    EXPECT_TRUE(readsAs(messageColour(), ShortcutWindowController::green(), window->message()->palette().color(QPalette::Window)));
    EXPECT_EQ(prefs.integer(PrefKey::hotkeyCode), 40);
    EXPECT_EQ(prefs.integer(PrefKey::hotkeyMods), 0x1800);
    // The callback given to the window in SetUp runs once for one accepted change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window->recordButton()->text(), QStringLiteral("  Ctrl+Alt+K  ·  Đổi…"));
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+alt+k")), 1);
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 0);
}

TEST_F(ShortcutWindowX11Test, PressingTheCurrentShortcutWhileRecordingRecordsIt)
{
    record(QStringLiteral("ctrl+shift+super+2"));
    // Gives a late fire time to arrive before the count is checked for 0.
    settle(150);
    EXPECT_EQ(fired, 0) << "no capture while recording";
    EXPECT_EQ(window->message()->text(), QStringLiteral("Đã đổi phím tắt thành Ctrl+Shift+Super+2."));
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 1);
}

TEST_F(ShortcutWindowX11Test, ACombinationHeldByAnotherClientIsReportedAndTheOldOneComesBack)
{
    // The other client holds the combination with Num Lock on only: typed with Num Lock off
    // the keys still reach the window (a grab of the plain combination would take them first).
    HotKeyHolder other(xKeyJ, xControl | xMod1, {xNumLock});
    // Without the other client's grab in place, the combination would be free and the refusal
    // below would not be tested.
    ASSERT_EQ(other.statuses, QStringLiteral("0"));
    record(QStringLiteral("ctrl+alt+j"));
    EXPECT_EQ(window->message()->text(),
              QStringLiteral("Ctrl+Alt+J đang được ứng dụng khác dùng. Chọn tổ hợp khác."));
    EXPECT_TRUE(readsAs(messageColour(), ShortcutWindowController::red(), window->message()->palette().color(QPalette::Window)));
    // The combination is stored only if it could be registered, so the failed attempt leaves the
    // saved shortcut as it was.
    EXPECT_EQ(Shortcut::saved(prefs), Shortcut::defaultShortcut());
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 1);
}

TEST_F(ShortcutWindowX11Test, ClosingWhileRecordingBringsTheShortcutBack)
{
    window->recordButton()->click();
    // firesFor counts from the value of fired at its own start, so this 0 and the 1 after closing
    // are separate measurements.
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 0) << "unregistered while recording";
    window->close();
    EXPECT_EQ(firesFor(QStringLiteral("ctrl+shift+super+2")), 1);
}

} // namespace
