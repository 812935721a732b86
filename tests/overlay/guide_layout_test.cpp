// SPDX-License-Identifier: GPL-3.0-or-later
// The guide plate's texts and placement, in overlay space (y up).
#include "overlay/GuideLayout.h"

#include "BuildSettings.h"
#include "Printers.h"

#include <gtest/gtest.h>

namespace {

// Checks the pure geometry and text functions of GuideLayout with fixed numbers, without opening a
// view. The parameterised suites feed one row per test to the read-out and to the plate placement,
// and the plain tests cover the credit, the crosshair, the caret and the plate's width. Expected
// rectangles give their lower left corner, since y grows upwards.
struct ReadoutCase {
    const char *name;
    GuideState state;
    QString expected;
};

class Readout : public testing::TestWithParam<ReadoutCase> {};

TEST_P(Readout, ShowsWhatThePhaseAsksFor)
{
    // 900 is the height that turns y up into a row counted from the top: 900 - 200.7 = 699.3,
    // shown as 699.
    EXPECT_EQ(GuideLayout::readout(GetParam().state, 900), GetParam().expected);
}

// The flags choose the text, but a drag needs a hole before it shows a size. In the last row 900 -
// 900.4 = -0.4 and x = -0.7 must both become 0, where rounding down would give -1.
INSTANTIATE_TEST_SUITE_P(
    Table, Readout,
    testing::Values(
        ReadoutCase{
            "CoordinatesFromTheTopLeft", {.pointer = QPointF(100.3, 200.7)}, QStringLiteral("100  699")},
        ReadoutCase{"DrawingShowsTheSizeAlone",
                    {.pointer = QPointF(1070, 675), .hole = QRectF(370, 225, 700, 450), .dragging = true},
                    QStringLiteral("700 \u00D7 450")},
        ReadoutCase{"AdjustingShowsBoth",
                    {.pointer = QPointF(200, 300), .hole = QRectF(320, 195, 650.7, 440.2), .resizing = true},
                    QStringLiteral("200  600  \u00B7  650 \u00D7 440")},
        ReadoutCase{"DraggingWithoutAHoleIsCoordinates",
                    {.pointer = QPointF(5, 5), .dragging = true},
                    QStringLiteral("5  895")},
        ReadoutCase{"TruncatesTowardZero", {.pointer = QPointF(-0.7, 900.4)}, QStringLiteral("0  0")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GuideLayout, CreditCarriesTheBuildsHandle)
{
    EXPECT_EQ(GuideLayout::credit(), QStringLiteral("/by_") + QString::fromUtf8(build::makerHandle));
    // A handle passed in replaces the build's own.
    EXPECT_EQ(GuideLayout::credit(QStringLiteral("x")), QStringLiteral("/by_x"));
}

TEST(GuideLayout, CrosshairSitsOnTheMiddleOfTheNearestPoint)
{
    // Round first, then add a half: 200.7 becomes 201, then 201.5.
    EXPECT_EQ(GuideLayout::crosshairCentre({100.3, 200.7}), QPointF(100.5, 201.5));
    EXPECT_EQ(GuideLayout::crosshairCentre({2.5, -2.5}), QPointF(3.5, -2.5)); // halves away from zero
}

struct PlateCase {
    const char *name;
    QPointF pointer;
    QRectF expected;
};

class Plate : public testing::TestWithParam<PlateCase> {};

// A read-out of 60 x 14 and a credit of 40 x 12 make a plate of 72 x 34.
TEST_P(Plate, BelowRightUnlessAnEdgeIsNear)
{
    const QRectF bounds(0, 0, 1440, 900);
    EXPECT_EQ(GuideLayout::plateRect(GetParam().pointer, {60, 14}, {40, 12}, bounds), GetParam().expected);
}

// To the right, x is the pointer's plus 14; below, the plate's top is 18 under the pointer, so 500
// - 18 - 34 = 448. From 1360 the right end would be 1360 + 14 + 72 = 1446, past 1440, so the plate
// flips to 1360 - 14 - 72 = 1274. Each axis flips on its own.
INSTANTIATE_TEST_SUITE_P(Table, Plate,
                         testing::Values(PlateCase{"BelowAndRight", {500, 500}, {514, 448, 72, 34}},
                                         PlateCase{"LeftNearTheRightEdge", {1360, 500}, {1274, 448, 72, 34}},
                                         PlateCase{"JustFitsOnTheRight", {1350, 500}, {1364, 448, 72, 34}},
                                         PlateCase{"AboveNearTheBottom", {500, 50}, {514, 64, 72, 34}},
                                         PlateCase{"JustFitsBelow", {500, 56}, {514, 4, 72, 34}},
                                         PlateCase{
                                             "BothInTheBottomRightCorner", {1430, 10}, {1344, 24, 72, 34}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GuideLayout, CaretFollowsTheCreditAndItsRedrawIsThePlateGrownByTwo)
{
    const QRectF plate(514, 448, 72, 34);
    // The caret's x is 514 + 6 of padding + 40 of credit + a gap of 2 = 562.
    EXPECT_EQ(GuideLayout::caretRect(plate, {40, 12}), QRectF(562, 453, 1.5, 10));
    EXPECT_EQ(GuideLayout::caretDirtyRect(plate), QRectF(512, 446, 76, 38));
}

// The wide read-out of an adjustment makes the plate wider than the credit.
TEST(GuideLayout, PlateWidthTakesTheWiderLine)
{
    const QRectF bounds(0, 0, 1440, 900);
    EXPECT_EQ(GuideLayout::plateRect({0, 500}, {100, 14}, {40, 12}, bounds).width(), 112);
    // The credit line needs 8 more than its text, room for the caret: 40 + 8 + 12 of padding = 60.
    EXPECT_EQ(GuideLayout::plateRect({0, 500}, {10, 14}, {40, 12}, bounds).width(), 60);
}

} // namespace
