// SPDX-License-Identifier: GPL-3.0-or-later
// The launch sequence with the shortcut held by another client, in process on the test's X
// server: the menu's note, the shortcut window a second later, and a new shortcut that clears
// the note and starts captures.
#include "HotKeyHolder.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "app/TrayMenu.h"
#include "platform/x11/X11HotKeyGrabber.h"
#include "platform/x11/X11Session.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>

namespace {

QWidget *shortcutWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Tessel · Phím tắt"))
            return w;
    return nullptr;
}

QPushButton *buttonStartingWith(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text().startsWith(text))
            return b;
    return nullptr;
}

TEST(LaunchHotKeyTest, AHeldShortcutIsNotedInTheMenuUntilANewOneIsRecorded)
{
    HotKeyHolder other(xKey2, xControl | xShift | xSuper);
    ASSERT_EQ(other.statuses, QStringLiteral("0 0 0 0"));

    // The real hotkey; the grab only counts.
    TestPlatform platform;
    platform.hotKeys = [] { return std::make_unique<X11HotKeyGrabber>(X11Session::connection()); };
    std::atomic<int> grabs{0};
    platform.grabOne = [&grabs](const ScreenInfo &) {
        ++grabs;
        return Grab();
    };
    AppDelegate app{CommandLine{}, platform};
    // Nothing is grabbed: the permission alert would be modal and hold the test.
    CaptureBackend backend = app.captureBackend();
    backend.explainPermission = [] {};
    app.setCaptureBackend(backend);
    app.start();

    ASSERT_NE(app.trayMenu(), nullptr);
    QAction *capture = app.trayMenu()->menu()->actions().first();
    EXPECT_EQ(capture->text(), QStringLiteral("Chụp và ghi chú  (Ctrl+Shift+Super+2 bị app khác dùng, vào Phím tắt…)"));
    EXPECT_TRUE(logText().contains(QStringLiteral(" hotkey ⌃⇧⌘2 failed (10)\n")));
    EXPECT_EQ(shortcutWindow(), nullptr) << "the window follows a second later";
    ASSERT_TRUE(waitFor([] { return shortcutWindow() != nullptr; }, 4000));

    QWidget *window = shortcutWindow();
    ASSERT_TRUE(waitFor([window] { return QApplication::activeWindow() == window; }, 3000));
    QPushButton *record = buttonStartingWith(window, QStringLiteral("  Ctrl+Shift+Super+2"));
    ASSERT_NE(record, nullptr);
    record->click();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    ASSERT_TRUE(
        waitFor([record] { return record->text().startsWith(QStringLiteral("  Ctrl+Alt+K")); }, 3000));
    EXPECT_EQ(capture->text(), QStringLiteral("Chụp và ghi chú  (Ctrl+Alt+K)"));

    // The new shortcut starts a capture.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    EXPECT_TRUE(waitFor([&grabs] { return grabs == 1; }, 3000));
}

} // namespace
