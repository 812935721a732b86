// SPDX-License-Identifier: GPL-3.0-or-later
// The grab on two monitors side by side (tests/support/xvfb-monitors.sh: LEFT 1440x900 at
// 0,0 and RIGHT 1280x1024 at 1440,0), with and without a scale factor.
#include "Wait.h"
#include "XRoot.h"

#include "platform/FallbackGrab.h"
#include "platform/x11/ScreenGrab.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QRect leftNative(0, 0, 1440, 900);
const QRect rightNative(1440, 0, 1280, 1024);

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The server refuses to redefine a monitor in place: it is deleted and defined again.
bool setRightMonitor(int height)
{
    const int mm = (height * 254 + 480) / 960;
    return QProcess::execute(QStringLiteral("xrandr"), {"--delmonitor", "RIGHT"}) == 0 &&
           QProcess::execute(QStringLiteral("xrandr"),
                             {"--setmonitor", "RIGHT",
                              QStringLiteral("1280/339x%1/%2+1440+0").arg(height).arg(mm), "none"}) == 0;
}

class MonitorsGrabTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        ASSERT_TRUE(screenNamed("LEFT") && screenNamed("RIGHT"));
        const QRect root(0, 0, 2720, 1024);
        pattern = XRoot::noise(root.size(), 7);
        ASSERT_TRUE(XRoot::paint(pattern));
    }

    QImage pattern;
};

TEST_F(MonitorsGrabTest, NativeRectanglesAreTheMonitorsOwn)
{
    const qreal factor =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    const ScreenInfo left = ScreenInfo::from(screenNamed("LEFT"));
    const ScreenInfo right = ScreenInfo::from(screenNamed("RIGHT"));
    EXPECT_EQ(left.nativeGeometry, leftNative);
    EXPECT_EQ(right.nativeGeometry, rightNative);
    EXPECT_DOUBLE_EQ(left.devicePixelRatio, factor);
    EXPECT_DOUBLE_EQ(right.devicePixelRatio, factor);
    // Qt keeps each screen's origin in device pixels and scales only its size.
    EXPECT_EQ(right.geometry.topLeft(), rightNative.topLeft());
}

TEST_F(MonitorsGrabTest, EachScreensGrabHoldsThatScreensPixelsOnly)
{
    for (const char *name : {"LEFT", "RIGHT"}) {
        SCOPED_TRACE(name);
        const ScreenInfo screen = ScreenInfo::from(screenNamed(name));
        ASSERT_TRUE(XRoot::warpPointer(screen.nativeGeometry.center()));
        const QImage shot = ScreenGrab::capture(screen).image;
        QPoint at;
        EXPECT_EQ(XRoot::differingPixels(shot, pattern.copy(screen.nativeGeometry), &at), 0)
            << "first at " << at.x() << "," << at.y();
        // Points are the screen's size up to Qt's rounding of a fractional ratio.
        EXPECT_LT(std::abs(shot.deviceIndependentSize().width() - screen.geometry.width()), 1.0);
        EXPECT_LT(std::abs(shot.deviceIndependentSize().height() - screen.geometry.height()), 1.0);

        const QImage fallback = FallbackGrab::screencapture(FallbackCommand::Tool::import, screen);
        EXPECT_EQ(XRoot::differingPixels(fallback, pattern.copy(screen.nativeGeometry)), 0);
    }
}

TEST_F(MonitorsGrabTest, AResizedMonitorIsGrabbedAtItsNewRectangle)
{
    ScreenGrab::warmUp();
    QThreadPool::globalInstance()->waitForDone();
    const ScreenGrab::Counters before = ScreenGrab::counters();

    // Qt 6.4 updates the platform screen for a changed RandR monitor but emits no QScreen
    // signal, so the cache also keys each segment by the screen's native rectangle.
    ASSERT_TRUE(setRightMonitor(900));
    waitFor([] { return ScreenInfo::from(screenNamed("RIGHT")).nativeGeometry.height() == 900; });
    const ScreenInfo right = ScreenInfo::from(screenNamed("RIGHT"));
    EXPECT_EQ(right.nativeGeometry, QRect(1440, 0, 1280, 900));
    EXPECT_EQ(XRoot::differingPixels(ScreenGrab::capture(right).image, pattern.copy(right.nativeGeometry)), 0);
    EXPECT_EQ(ScreenGrab::counters().segments - before.segments, 1);

    ASSERT_TRUE(setRightMonitor(1024));
    waitFor([] { return ScreenInfo::from(screenNamed("RIGHT")).nativeGeometry.height() == 1024; });
}

TEST_F(MonitorsGrabTest, ScreenChangeSignalsEmptyTheCache)
{
    QScreen *left = screenNamed("LEFT");
    ASSERT_FALSE(ScreenGrab::capture(ScreenInfo::from(left)).image.isNull()); // the watcher is installed by now
    ScreenGrab::Counters before = ScreenGrab::counters();
    emit left->geometryChanged(left->geometry());
    EXPECT_EQ(ScreenGrab::counters().clears - before.clears, 1);
    EXPECT_EQ(XRoot::differingPixels(ScreenGrab::capture(ScreenInfo::from(left)).image, pattern.copy(leftNative)),
              0);
    EXPECT_EQ(ScreenGrab::counters().connections - before.connections, 1);

    before = ScreenGrab::counters();
    emit qGuiApp->screenRemoved(screenNamed("RIGHT"));
    emit qGuiApp->screenAdded(screenNamed("RIGHT"));
    EXPECT_EQ(ScreenGrab::counters().clears - before.clears, 2);
}

} // namespace
