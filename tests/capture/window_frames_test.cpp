// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/WindowFrames.h"

#include <gtest/gtest.h>

namespace {

using WindowFrames::Extents;

// Checks the rectangle arithmetic for window frames: growing a client area by its border extents,
// and finding the frame under a point in a stacking list. The lookup returns an optional, so a
// point on no window gives nullopt rather than an empty rectangle.
TEST(WindowFramesTest, FrameGrowsTheClientByItsExtents)
{
    // Extents run left, right, top, bottom: x 100 - 1, y 130 - 24, width 400 + 1 + 2, height 300 +
    // 24 + 3.
    EXPECT_EQ(WindowFrames::frame(QRect(100, 130, 400, 300), Extents{1, 2, 24, 3}), QRect(99, 106, 403, 327));
    EXPECT_EQ(WindowFrames::frame(QRect(0, 0, 10, 10), Extents{}), QRect(0, 0, 10, 10));
}

struct PickCase {
    const char *name;
    QPoint point;
    std::optional<QRect> expected;
};

class FrameAtTest : public testing::TestWithParam<PickCase> {};

// Bottom first: a large window, a smaller one over its middle, a third off to the right.
const QList<QRect> stacking = {QRect(0, 0, 800, 600), QRect(200, 150, 300, 200), QRect(900, 0, 100, 100)};

TEST_P(FrameAtTest, PicksTheTopmostWindowUnderThePoint)
{
    EXPECT_EQ(WindowFrames::frameAt(stacking, GetParam().point), GetParam().expected);
}

// The small window covers x 200..499 and y 150..349, so (500, 350) falls through to the large one.
// At (300, 200) both match and the later list entry must win.
INSTANTIATE_TEST_SUITE_P(
    Points, FrameAtTest,
    testing::Values(PickCase{"onlyTheBottomOne", {50, 50}, QRect(0, 0, 800, 600)},
                    PickCase{"overlapGoesToTheUpperOne", {300, 200}, QRect(200, 150, 300, 200)},
                    PickCase{"upperOnesTopLeftPixel", {200, 150}, QRect(200, 150, 300, 200)},
                    PickCase{"justPastTheUpperOne", {500, 350}, QRect(0, 0, 800, 600)},
                    PickCase{"lastPixelOfTheBottomOne", {799, 599}, QRect(0, 0, 800, 600)},
                    PickCase{"desktopBetweenWindows", {850, 50}, std::nullopt},
                    PickCase{"offEveryWindow", {-1, 0}, std::nullopt}),
    [](const testing::TestParamInfo<PickCase> &info) { return std::string(info.param.name); });

TEST(WindowFramesTest, NoWindowsNoFrame)
{
    EXPECT_EQ(WindowFrames::frameAt({}, QPoint(1, 1)), std::nullopt);
}

} // namespace
