// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on the test's X server: its hotkey at launch, and the shortcut window
// that opens when another client holds the combination.
#include "HotKeyHolder.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Together with xKey2 this is the default shortcut, shown as ⌃⇧⌘2 in the log.
constexpr int defaultMask = xControl | xShift | xSuper;

// Searches the visible windows by a pattern for the start of the title. It blocks for up to 5
// seconds, and a search that times out or finds nothing counts as not shown.
bool shortcutWindowShown()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^Tessel .* Ph")});
    return p.waitForFinished(5000) && p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

class TesselHotKeyTest : public testing::Test {
protected:
    QProcess app;

    // The helpers search and count over the whole log, so each test must start without lines from
    // the one before.
    void SetUp() override { QFile::remove(appLogPath()); }
    void TearDown() override
    {
        app.terminate();
        if (!app.waitForFinished(3000))
            app.kill();
        // After a kill the process needs a moment to end. The X server frees a client's key grabs
        // when its connection closes, and the next test needs the shortcut free.
        app.waitForFinished(1000);
    }
    // A started process is not enough: the "ready" line is awaited, so that a test acts on a
    // program that has finished its launch steps.
    bool launch()
    {
        app.start(QStringLiteral(TESSEL_BINARY), {});
        return app.waitForStarted(5000) &&
               waitFor([] { return logText().contains(QStringLiteral("ready, screen recording granted=")); },
                       10000);
    }
};

TEST_F(TesselHotKeyTest, HoldsTheDefaultShortcutInEveryLockStateAfterLaunch)
{
    ASSERT_TRUE(launch()) << logText().toStdString();
    // Created after the launch, so the program had the first chance at the shortcut. Four failures
    // mean it holds every variant the holder tries; the next test reverses the order and expects
    // four zeros.
    HotKeyHolder other(xKey2, defaultMask);
    EXPECT_EQ(other.statuses, QStringLiteral("10 10 10 10"));
    EXPECT_FALSE(logText().contains(QStringLiteral(" hotkey "))) << logText().toStdString();
    // Longer than the second after which the window would open, so its absence means something.
    settle(1500);
    EXPECT_FALSE(shortcutWindowShown());
}

TEST_F(TesselHotKeyTest, AShortcutHeldElsewhereOpensTheShortcutWindowASecondAfterLaunch)
{
    HotKeyHolder other(xKey2, defaultMask);
    ASSERT_EQ(other.statuses, QStringLiteral("0 0 0 0"));
    ASSERT_TRUE(launch()) << logText().toStdString();
    // Checked without a wait: the failure has to be in the log by the time the "ready" line is.
    EXPECT_TRUE(logText().contains(QStringLiteral(" hotkey ⌃⇧⌘2 failed (10)\n"))) << logText().toStdString();
    // Not at once: the window follows a second later.
    EXPECT_FALSE(shortcutWindowShown());
    EXPECT_TRUE(waitFor(shortcutWindowShown, 5000));
    EXPECT_EQ(app.state(), QProcess::Running);
}

#ifdef TESSEL_HAS_OVERLAY
// Counts since the start of the test, so the second opening is recognised by the total going from
// 1 to 2.
int overlaysShown()
{
    return int(logText().count(QStringLiteral(" overlay on screen after ")));
}

// The overlay: a mapped window of the program over the whole screen.
bool overlayShown()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--classname"), QStringLiteral("^org\\.merrow\\.tessel$")});
    if (!search.waitForFinished(5000))
        return false;
    // One window id per line; the newline at the end leaves an empty piece, which is skipped. The
    // program may have other visible windows, so the full-screen size picks out the overlay.
    for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QString::fromUtf8(id.trimmed())});
        if (geometry.waitForFinished(5000) && geometry.readAllStandardOutput().contains("Geometry: 1440x900"))
            return true;
    }
    return false;
}

TEST_F(TesselHotKeyTest, TheShortcutOpensTheOverlayWithNumLockOnToo)
{
    ASSERT_TRUE(launch()) << logText().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+super+2")}));
    EXPECT_TRUE(waitFor([] { return overlaysShown() == 1; }, 5000)) << logText().toStdString();
    EXPECT_TRUE(waitFor(overlayShown, 3000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // The first overlay must be gone, or the later check would be satisfied by it and not by the
    // second opening.
    ASSERT_TRUE(waitFor([] { return !overlayShown(); }, 3000));

    // Num Lock adds a modifier bit to each key event, and an X key grab matches its modifiers
    // exactly, so the shortcut must be grabbed for this state too.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+super+2")}));
    EXPECT_TRUE(waitFor([] { return overlaysShown() == 2; }, 5000)) << logText().toStdString();
    EXPECT_TRUE(waitFor(overlayShown, 3000));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    // The lock belongs to the X server, not to this test, so it is switched back for whatever runs
    // next.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
}

#endif

} // namespace
