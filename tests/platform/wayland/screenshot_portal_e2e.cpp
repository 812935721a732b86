// SPDX-License-Identifier: GPL-3.0-or-later
// The Screenshot portal on a headless GNOME Shell (tests/support/gnome-session.sh): the whole
// layout in one image, cut per screen, and the portal's file gone afterwards. Run without
// the pre-grant, the request must end (refused or timed out), not hang.

#include "PatternWindows.h"

#include "platform/ScreenshotPortal.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

// Asks the portal for one image of the whole layout, waits for the answer, and checks how cut()
// divides it among the screens. This helper turns the callback into a return value: an empty
// optional means no answer came within waitMs, while a refusal or timeout reported by the portal
// class comes back as a Result with its error set. The two tests that talk to the portal run under
// opposite values of one environment variable, so a session runs one of them at most; the cut
// arithmetic needs no portal and runs in both.
std::optional<ScreenshotPortal::Result> requestScreenshot(int timeoutMs, int waitMs)
{
    ScreenshotPortal portal;
    std::optional<ScreenshotPortal::Result> result;
    portal.request([&](ScreenshotPortal::Result r) { result = std::move(r); }, timeoutMs);
    EXPECT_FALSE(result) << "answered before request() returned";
    waitFor([&] { return result.has_value(); }, waitMs);
    return result;
}

// Looks in the home directory and in Pictures, the two places where a leftover image would make
// the tests fail.
QStringList portalFiles()
{
    return QDir::home().entryList({QStringLiteral("Screenshot*.png")}, QDir::Files) +
           QDir(QDir::homePath() + QStringLiteral("/Pictures")).entryList({QStringLiteral("Screenshot*.png")}, QDir::Files);
}

TEST(ScreenshotPortal, GrantedGivesTheLayoutCutPerScreenAndLeavesNoFile)
{
    if (qEnvironmentVariable("TESSEL_GNOME_GRANT") != QLatin1String("1"))
        GTEST_SKIP() << "needs the pre-granted portal";
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto windows = showPatterns(screens);
    QList<ScreenInfo> infos;
    // Starts as a null rectangle, which a union ignores, so the first screen alone sets the
    // initial bounds.
    QRect bounds;
    for (QScreen *s : screens) {
        infos.append(ScreenInfo::from(s));
        bounds |= s->geometry();
    }

    // The outer wait is 5 seconds longer than the request's own timeout, so a slow portal ends in
    // a reported error and not in an empty optional.
    const auto result = requestScreenshot(20000, 25000);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->error.isEmpty()) << result->error.toStdString();
    EXPECT_EQ(result->image.size(), bounds.size());
    EXPECT_TRUE(portalFiles().isEmpty()) << portalFiles().join(' ').toStdString();

    const QList<QImage> parts = ScreenshotPortal::cut(result->image, infos);
    ASSERT_EQ(parts.size(), screens.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(screens[i]->name().toStdString());
        const QImage &part = parts[i];
        ASSERT_EQ(part.size(), screens[i]->size());
        EXPECT_EQ(part.format(), QImage::Format_RGB32);
        // The points at one and three quarters lie well inside opposite quadrants, away from the
        // edges. The colour also depends on the screen's index, so swapped parts fail.
        EXPECT_EQ(part.pixel(part.width() / 4, part.height() / 4), quadrantColor(int(i), 0));
        EXPECT_EQ(part.pixel(part.width() * 3 / 4, part.height() * 3 / 4), quadrantColor(int(i), 3));
        // Screen geometry is in layout coordinates and the image starts at 0,0, so the layout's
        // corner is subtracted: with bounds starting at x = -1920, a screen at -1920 is read from
        // column 0.
        EXPECT_TRUE(part == result->image.copy(screens[i]->geometry().translated(-bounds.topLeft()))
                               .convertToFormat(QImage::Format_RGB32));
    }
}

TEST(ScreenshotPortal, WithoutTheGrantTheRequestEnds)
{
    if (qEnvironmentVariable("TESSEL_GNOME_GRANT") != QLatin1String("0"))
        GTEST_SKIP() << "needs the portal without the grant";
    const auto result = requestScreenshot(3000, 8000);
    ASSERT_TRUE(result) << "no answer: the request hangs";
    EXPECT_TRUE(result->image.isNull());
    EXPECT_FALSE(result->error.isEmpty());
    std::printf("no grant: %s (refused %d)\n", qPrintable(result->error), result->refused);
    EXPECT_TRUE(portalFiles().isEmpty());
}

TEST(ScreenshotPortal, CutMapsLayoutUnitsToTheImagesPixels)
{
    // A layout of two screens written at twice its size: each part keeps the ratio.
    ScreenInfo left, right;
    left.geometry = QRect(0, 0, 100, 50);
    right.geometry = QRect(100, 0, 60, 80);
    // The two geometries unite to 160 by 80 units, so 320 by 160 pixels is a ratio of 2 and the
    // right screen begins at column 200.
    QImage layout(320, 160, QImage::Format_ARGB32);
    layout.fill(Qt::red);
    for (int y = 0; y < 160; ++y)
        for (int x = 200; x < 320; ++x)
            layout.setPixel(x, y, qRgb(0, 0, 255));
    const QList<QImage> parts = ScreenshotPortal::cut(layout, {left, right});
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].size(), QSize(200, 100));
    EXPECT_EQ(parts[1].size(), QSize(120, 160));
    EXPECT_DOUBLE_EQ(parts[1].devicePixelRatio(), 2.0);
    // The last pixel of the left part; a cut one column too wide would take in blue here.
    EXPECT_EQ(parts[0].pixel(199, 99), qRgb(255, 0, 0));
    EXPECT_EQ(parts[1].pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_TRUE(ScreenshotPortal::cut(QImage(), {left})[0].isNull());
    // One screen asked for (--mode screen): the portal's image still spans both.
    const QList<QImage> one = ScreenshotPortal::cut(layout, {right}, {left, right});
    ASSERT_EQ(one.size(), 1);
    // The third argument carries the full layout, which keeps the ratio at 320 / 160 = 2 and the
    // offset at 100 units. Measured against the right screen alone, the width would give 320 / 60.
    EXPECT_EQ(one[0].size(), QSize(120, 160));
    EXPECT_EQ(one[0].pixel(0, 0), qRgb(0, 0, 255));
}

} // namespace
