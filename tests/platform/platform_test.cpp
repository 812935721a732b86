// SPDX-License-Identifier: GPL-3.0-or-later
// The platform chosen at start, and the contract every platform keeps: a grab answers once,
// on the main thread, after it has returned, with one grab per screen. Runs offscreen and
// under Xvfb (the same file, two sessions).
#include "Wait.h"
#include "app/SessionPlatform.h"
#include "overlay/OverlayWindow.h"
#include "platform/Platform.h"
#include "platform/ScreenInfo.h"
#include "shortcut/HotKeyGrabber.h"
#include "shortcut/Shortcut.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Loads a platform inside the running Qt session and checks its choice, its grabs and the overlay
// window against what onX11() says. The environment is changed through this guard, which reads the
// old value when built and puts it back at scope end, so an override has to be declared before
// loadPlatform() is called. Grab answers arrive through the event loop, so that test spins it with
// waitFor() before it looks at them.
class EnvOverride {
public:
    // saved is filled in the initializer list, before the body changes the variable. The name is
    // kept as a pointer, not copied, so it must outlive the object; the tests pass literals.
    EnvOverride(const char *name, const char *value) : name_(name), saved(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        // A null array means the variable was not set, an empty one that it was set to nothing, so
        // the two are restored differently.
        if (saved.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved);
    }

private:
    const char *name_;
    QByteArray saved;
};

// Asks Qt for its own plugin, not the platform under test, so the answer stays true when a test
// sets WAYLAND_DISPLAY later and expects xwayland.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(PlatformLoad, TheSessionDecidesThePlatform)
{
    struct Case {
        const char *wayland;
        const char *onX11;
        const char *elsewhere;
    };
    for (const Case c : {Case{nullptr, "x11", "null"}, Case{"wayland-test", "xwayland", "null"}}) {
        EnvOverride wayland("WAYLAND_DISPLAY", c.wayland);
        const std::unique_ptr<Platform> platform = loadPlatform();
        EXPECT_EQ(platform->name(), QString::fromLatin1(onX11() ? c.onX11 : c.elsewhere))
            << "WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "");
    }
}

// Only a real X11 session has a global shortcut and a primary grab.
TEST(PlatformLoad, OnlyX11GrabsTheHotkeyAndTheScreen)
{
    for (const char *wayland : {static_cast<const char *>(nullptr), "wayland-test"}) {
        EnvOverride session("WAYLAND_DISPLAY", wayland);
        const std::unique_ptr<Platform> platform = loadPlatform();
        const bool x11 = platform->name() == QLatin1String("x11");
        std::unique_ptr<HotKeyGrabber> hotkey = platform->makeHotKeyGrabber();
        const int status = hotkey->grab(Shortcut::defaultShortcut());
        hotkey->release();
        // Compares two truth values: on x11 any status but unavailable passes, even a grab refused
        // for another reason; on xwayland and null only unavailable does.
        EXPECT_EQ(status == HotKeyGrabber::unavailableStatus, !x11) << platform->name().toStdString();
        EXPECT_EQ(platform->screenRecordingGranted(), onX11()) << platform->name().toStdString();
    }
}

TEST(PlatformGrab, AnswersOnceOnTheMainThreadAfterReturningWithOneGrabPerScreen)
{
    const std::unique_ptr<Platform> platform = loadPlatform();
    const QList<QScreen *> screens = platform->captureScreens();
    ASSERT_EQ(screens.size(), 1) << "X11 and null: the screen under the pointer";
    // The same screen twice, so the count of 2 below shows one grab per entry asked for, even
    // where a single screen exists.
    const QList<ScreenInfo> asked{ScreenInfo::from(screens[0]), ScreenInfo::from(screens[0])};
    for (const bool fallback : {false, true}) {
        int answers = 0;
        qsizetype count = -1;
        bool onMain = false;
        auto done = [&](QList<Grab> grabs) {
            ++answers;
            count = grabs.size();
            onMain = QThread::currentThread() == qApp->thread();
        };
        if (fallback)
            platform->fallbackGrab(asked, done);
        else
            platform->grab(asked, done);
        EXPECT_EQ(answers, 0) << "fallback=" << fallback;
        ASSERT_TRUE(waitFor([&] { return answers > 0; }, 30000)) << "fallback=" << fallback;
        // One more turn of the event loop lets a second answer arrive before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(count, 2);
        EXPECT_TRUE(onMain);
    }
}

// The overlay window sits exactly over its screen and gets the keys: by a grab on X11, by
// being active elsewhere.
TEST(PlatformOverlay, TheWindowCoversItsScreenAndGetsTheKeys)
{
    const std::unique_ptr<Platform> platform = loadPlatform();
    QScreen *screen = QGuiApplication::primaryScreen();
    OverlayWindow window(screen, *platform);
    window.showAndTakeKeys();
    EXPECT_TRUE(waitFor([&] { return window.hasKeys(); }));
    EXPECT_EQ(window.holdsKeyboard(), onX11());
    EXPECT_EQ(window.geometry(), screen->geometry());
    EXPECT_EQ(bool(window.windowFlags() & Qt::X11BypassWindowManagerHint), onX11());
    window.withdraw();
    EXPECT_FALSE(window.hasKeys());
    EXPECT_FALSE(window.holdsKeyboard());
}

} // namespace
