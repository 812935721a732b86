// SPDX-License-Identifier: GPL-3.0-or-later
// Which screen a region is on, where it lies in a grab and in the overlay, and how every
// screen makes one desktop picture.
#include "capture/CapturePlan.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace CapturePlan;

// LEFT 1440x900 at 0,0 and RIGHT 1280x1024 beside it, top-aligned.
const QList<QRect> twoScreens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1280, 1024)};

TEST(CapturePlanTest, TheRegionGoesToTheScreenHoldingMostOfIt)
{
    const struct {
        QRect region;
        int want;
    } rows[] = {{QRect(10, 10, 100, 100), 0},   {QRect(1500, 950, 50, 50), 1}, {QRect(1400, 0, 100, 100), 1},
                {QRect(1340, 0, 200, 10), 0},   {QRect(0, 950, 100, 50), -1},  {QRect(3000, 0, 10, 10), -1},
                {QRect(-50, -50, 60, 60), 0}};
    for (const auto &r : rows)
        EXPECT_EQ(screenForRegion(r.region, twoScreens), r.want) << r.region.x() << "," << r.region.y();
}

TEST(CapturePlanTest, LayoutAndOverlayMeetAtTheScreensBottomLeft)
{
    const QRect right = twoScreens[1];
    // 100x50 at 10 points from the right screen's left edge and 20 from its top.
    const QRect region(1450, 20, 100, 50);
    const QRectF selection = layoutToOverlay(region, right);
    EXPECT_EQ(selection, QRectF(10, 1024 - 20 - 50, 100, 50));
    EXPECT_EQ(overlayToLayout(selection, right), region);
    // Clipped to the screen.
    EXPECT_EQ(layoutToOverlay(QRect(1400, 1000, 100, 100), right), QRectF(0, 0, 60, 24));
    EXPECT_TRUE(layoutToOverlay(QRect(0, 0, 10, 10), right).isEmpty());
}

TEST(CapturePlanTest, RegionsAndFramesInTheGrabsPixels)
{
    // A screen of 1440x900 points grabbed at two pixels per point.
    EXPECT_EQ(layoutToPixels(QRect(1450, 20, 100, 50), QRect(1440, 0, 1440, 900), QSize(2880, 1800)),
              QRect(20, 40, 200, 100));
    EXPECT_EQ(layoutToPixels(QRect(-10, -10, 20, 20), QRect(0, 0, 1440, 900), QSize(1440, 900)), QRect(0, 0, 10, 10));
    // X11: native space is the grab's pixels; a frame over the edge is cut there.
    EXPECT_EQ(nativeToPixels(QRect(1400, 100, 300, 200), QRect(1440, 0, 1280, 1024), QSize(1280, 1024)),
              QRect(0, 100, 260, 200));
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(CapturePlanTest, TheDesktopPutsEachScreensPixelsAtItsPlace)
{
    struct Row {
        const char *name;
        QList<QRect> native;
        QList<QSize> pixels;
        QList<QPoint> origins;
        QSize size;
    };
    const Row rows[] = {
        // X11: native is device pixels, the picture is the root window.
        {"x11_side_by_side", twoScreens, {QSize(1440, 900), QSize(1280, 1024)}, {{0, 0}, {1440, 0}}, QSize(2720, 1024)},
        {"x11_left_of_primary", {QRect(0, 0, 800, 600), QRect(-1024, 100, 1024, 768)},
         {QSize(800, 600), QSize(1024, 768)}, {{1024, 0}, {0, 100}}, QSize(1824, 868)},
        // Wayland: layout 1440x900 at scale 1 beside 720x450 at scale 2: the finest screen's
        // pixels set the grid, the scale 1 screen keeps its own pixels at the top-left of its place.
        {"wayland_mixed_scales", {QRect(0, 0, 1440, 900), QRect(1440, 0, 720, 450)},
         {QSize(1440, 900), QSize(1440, 900)}, {{0, 0}, {2880, 0}}, QSize(4320, 900)},
    };
    for (const Row &r : rows) {
        QSize size;
        EXPECT_EQ(desktopOrigins(r.native, r.pixels, &size), r.origins) << r.name;
        EXPECT_EQ(size, r.size) << r.name;
    }

    const QImage picture = composeDesktop({filled({1440, 900}, Qt::red), filled({1280, 1024}, Qt::blue)}, twoScreens);
    ASSERT_EQ(picture.size(), QSize(2720, 1024));
    EXPECT_EQ(picture.pixelColor(1439, 899), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(1440, 0), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(2719, 1023), QColor(Qt::blue));
    // Under the shorter screen, where no screen is: black.
    EXPECT_EQ(picture.pixelColor(0, 1000), QColor(Qt::black));
    EXPECT_TRUE(composeDesktop({filled({10, 10}, Qt::red), QImage()}, twoScreens).isNull());
}

} // namespace
