// SPDX-License-Identifier: GPL-3.0-or-later
// Selection rules in overlay space (origin bottom-left, y up).
#include "overlay/SelectionGeometry.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace SelectionGeometry;

namespace {

// Checks the arithmetic behind selecting part of a screen, mostly with tables whose rows give an
// input and the exact result. A mouse-down goes through grabAt, whose Edit records the grabbed
// edges, the starting rectangle and the pointer; adjusted turns that and a later pointer position
// into the live rectangle. Other tables cover rounding and clipping, arrow nudges, the shift that
// keeps marks in place, and the crop from points to pixel rows. With y pointing up, a QRectF's y
// is the bottom edge here, so its top() is the lower side.
const QRectF screen(0, 0, 1440, 900);
// Spans 100 to 300 across and 100 to 200 up; the distances in the tables below are measured from
// these edges.
const QRectF sel(100, 100, 200, 100);

// ---- Rounding outward and clipping ----

struct NormalizeCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within its table.
    const char *name;
    QRectF in;
    QRectF rounded;
    // An input wholly off the screen gives the default, empty rectangle.
    QRectF clipped;
    bool opens; // at least 4 x 4 after rounding and clipping
};

class Normalize : public testing::TestWithParam<NormalizeCase> {};

// Rounding moves all four edges outward before the clip: 10.4 to 110.6 becomes 10 to 111, a width
// of 101. Clipping can then make a large drag too small: -100 to 2.5 rounds to 103 wide, but only
// 0 to 3 is on the screen, and 3 is under the minimum of 4.
TEST_P(Normalize, RoundsOutwardThenClipsToTheScreen)
{
    const NormalizeCase &c = GetParam();
    EXPECT_EQ(roundedOutward(c.in), c.rounded);
    EXPECT_EQ(normalized(c.in, screen), c.clipped);
    EXPECT_EQ(isUsable(normalized(c.in, screen), minimumSelection), c.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Normalize,
    testing::Values(
        NormalizeCase{
            "FractionalEdges", {10.4, 20.6, 100.2, 50.1}, {10, 20, 101, 51}, {10, 20, 101, 51}, true},
        NormalizeCase{"MostlyOffTheLeftEdgeCloses",
                      {-100, 50, 102.5, 300},
                      {-100, 50, 103, 300},
                      {0, 50, 3, 300},
                      false},
        NormalizeCase{"PastTheTopRightCorner",
                      {1400.5, 880, 100, 100},
                      {1400, 880, 101, 100},
                      {1400, 880, 40, 20},
                      true},
        NormalizeCase{"WholeScreen", {0, 0, 1440, 900}, {0, 0, 1440, 900}, {0, 0, 1440, 900}, true},
        NormalizeCase{"ExactlyFourByFour", {7, 7, 4, 4}, {7, 7, 4, 4}, {7, 7, 4, 4}, true},
        NormalizeCase{"EntirelyOffScreen", {-50, -50, 20, 20}, {-50, -50, 20, 20}, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The first-selection drag ----

TEST(Spanned, ReversedDragsGiveTheSameRectangle)
{
    EXPECT_EQ(spanned({500, 400}, {300, 200}), QRectF(300, 200, 200, 200));
    EXPECT_EQ(spanned({300, 200}, {500, 400}), QRectF(300, 200, 200, 200));
    EXPECT_EQ(spanned({300, 400}, {500, 200}), QRectF(300, 200, 200, 200));
    const QPointF c = screen.center();
    // The centre is (720, 450), so the corners are (370, 225) and (1070, 675).
    EXPECT_EQ(spanned(c - QPointF(350, 225), c + QPointF(350, 225)), QRectF(370, 225, 700, 450));
    // Not clipped while drawing.
    EXPECT_EQ(spanned({10, 10}, {-20, 950}), QRectF(-20, 10, 30, 940));
}

// ---- What a mouse-down grabs ----

struct GrabCase {
    const char *name;
    QRectF selection;
    QPointF p;
    bool command;
    // Order: left, right, bottom, top. All four set means the whole rectangle moves.
    std::optional<std::array<bool, 4>> lrbt; // nothing: no adjustment
};

class Grab : public testing::TestWithParam<GrabCase> {};

TEST_P(Grab, DecidesEdgesCornersOrMove)
{
    const GrabCase &c = GetParam();
    const std::optional<Edit> e = grabAt(c.selection, c.p, c.command);
    // Stops the test when just one side has a value, so the dereference below is reached only when
    // both do.
    ASSERT_EQ(e.has_value(), c.lrbt.has_value());
    if (!e)
        return;
    // The extra parentheses keep the macro from splitting its arguments at the comma in the
    // template list.
    EXPECT_EQ((std::array<bool, 4>{e->l, e->r, e->b, e->t}), *c.lrbt);
    // The Edit keeps the rectangle and pointer as they were at the mouse-down, so that adjusted
    // can measure from the start of the drag.
    EXPECT_EQ(e->start, c.selection);
    EXPECT_EQ(e->from, c.p);
}

// Edges reach less far than corners: 5 away from the left edge grabs it and 7 does not, while (90,
// 92), 10 and 8 away from a corner, still takes both its edges. (87, 87) is 13 away and gets
// nothing. An edge in reach wins over a command move. On a selection 10 wide, x = 105 is 5 from
// either side, so left and right are both set.
INSTANTIATE_TEST_SUITE_P(
    Table, Grab,
    testing::Values(
        GrabCase{"LeftEdgeWithinSix", sel, {95, 150}, false, {{true, false, false, false}}},
        GrabCase{"SevenAwayIsNothing", sel, {93, 150}, false, std::nullopt},
        GrabCase{"NearCornerTakesTwelve", sel, {90, 92}, false, {{true, false, true, false}}},
        GrabCase{"TopRightCornerInside", sel, {290, 190}, false, {{false, true, false, true}}},
        GrabCase{"RightEdgeOutside", sel, {302, 150}, false, {{false, true, false, false}}},
        GrabCase{"TopEdge", sel, {200, 205}, false, {{false, false, false, true}}},
        GrabCase{"InsideWithoutCommandIsNothing", sel, {200, 150}, false, std::nullopt},
        GrabCase{"InsideWithCommandMoves", sel, {200, 150}, true, {{true, true, true, true}}},
        GrabCase{"CommandOutsideIsNothing", sel, {400, 150}, true, std::nullopt},
        GrabCase{"CommandOnTheFarEdgeGrabsThatEdge", sel, {300, 150}, true, {{false, true, false, false}}},
        GrabCase{"BeyondTheCornerSquare", sel, {87, 87}, false, std::nullopt},
        GrabCase{"NarrowSelectionBothSides",
                 QRectF(100, 100, 10, 100),
                 {105, 150},
                 false,
                 {{true, true, false, false}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Live rectangle of an adjustment ----

struct AdjustCase {
    const char *name;
    QRectF selection;
    // Has to be a point that grabAt accepts for this selection, or the row fails before anything
    // is adjusted.
    QPointF from;
    bool command;
    QPointF to;
    QRectF expected;
};

class Adjust : public testing::TestWithParam<AdjustCase> {};

TEST_P(Adjust, FollowsThePointerFlipsAndClips)
{
    const AdjustCase &c = GetParam();
    const std::optional<Edit> e = grabAt(c.selection, c.from, c.command);
    ASSERT_TRUE(e);
    // The edge moves by the pointer's travel and does not jump to the pointer: grabbed at 302 and
    // dragged to 332, the right edge goes from 300 to 330, giving a width of 230.
    EXPECT_EQ(adjusted(*e, c.to, screen), c.expected);
}

// An edge dragged past its opposite turns the rectangle over: left at 350 with right at 300 gives
// 300 to 350. Resizing clips at the screen, so the size shrinks, but a move keeps its size and
// stops flush: 1440 - 200 = 1240 and 900 - 100 = 800. With left and right both grabbed, the narrow
// selection shifts by 40 sideways and ignores the 30 upward.
INSTANTIATE_TEST_SUITE_P(
    Table, Adjust,
    testing::Values(
        AdjustCase{
            "RightEdgeIgnoresVerticalMovement", sel, {302, 150}, false, {332, 200}, {100, 100, 230, 100}},
        AdjustCase{"LeftEdgePastTheRightTurnsOver", sel, {100, 150}, false, {350, 150}, {300, 100, 50, 100}},
        AdjustCase{"TopEdgeBelowTheBottomTurnsOver", sel, {200, 200}, false, {200, 40}, {100, 40, 200, 60}},
        AdjustCase{
            "BottomLeftCorner", {370, 225, 700, 450}, {370, 225}, false, {320, 195}, {320, 195, 750, 480}},
        AdjustCase{
            "TopRightCorner", {320, 195, 750, 480}, {1070, 675}, false, {970, 635}, {320, 195, 650, 440}},
        AdjustCase{
            "LeftEdgeBeyondTheScreenIsClipped", sel, {100, 150}, false, {-80, 150}, {0, 100, 300, 100}},
        AdjustCase{
            "CornerBeyondTheScreenIsClipped", sel, {300, 200}, false, {1600, 1000}, {100, 100, 1340, 800}},
        AdjustCase{
            "EdgeOntoItsOppositeLeavesZeroWidth", sel, {100, 150}, false, {300, 150}, {300, 100, 0, 100}},
        AdjustCase{"CommandMove", sel, {200, 150}, true, {160, 170}, {60, 120, 200, 100}},
        AdjustCase{"MoveStopsFlushWithTheLeftEdge", sel, {200, 150}, true, {50, 150}, {0, 100, 200, 100}},
        AdjustCase{
            "MoveStopsFlushWithTheTopRight", sel, {200, 150}, true, {2000, 2000}, {1240, 800, 200, 100}},
        AdjustCase{"NarrowSelectionMovesSideways",
                   QRectF(100, 100, 10, 100),
                   {105, 150},
                   false,
                   {145, 180},
                   {140, 100, 10, 100}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Arrow nudges ----

struct NudgeCase {
    const char *name;
    QRectF frame;
    // A positive dy is up, so the Down arrow comes in as a negative value.
    qreal dx, dy;
    bool resize;
    QRectF expected;
};

class Nudge : public testing::TestWithParam<NudgeCase> {};

// A move is held inside the screen: x = 3 nudged by -10 stops at 0. A resize keeps the left and
// top edges fixed, so dx changes the width and dy moves the bottom: with dy = -1 the bottom goes
// from 100 to 99 and the height grows to 101. It may run past the screen, as 1400 + 50 does, which
// leaves clipping to the caller.
TEST_P(Nudge, MovesInsideOrResizesFromTheTopLeft)
{
    const NudgeCase &c = GetParam();
    EXPECT_EQ(nudged(c.frame, c.dx, c.dy, c.resize, screen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Nudge,
    testing::Values(
        NudgeCase{"Right", sel, 1, 0, false, {101, 100, 200, 100}},
        NudgeCase{"ShiftDown", sel, 0, -10, false, {100, 90, 200, 100}},
        NudgeCase{"AltRightWidens", sel, 1, 0, true, {100, 100, 201, 100}},
        NudgeCase{"AltLeftNarrows", sel, -1, 0, true, {100, 100, 199, 100}},
        NudgeCase{"AltDownLowersTheBottom", sel, 0, -1, true, {100, 99, 200, 101}},
        NudgeCase{"AltUpRaisesTheBottom", sel, 0, 1, true, {100, 101, 200, 99}},
        NudgeCase{"MoveStopsAtTheLeftEdge", {3, 100, 200, 100}, -10, 0, false, {0, 100, 200, 100}},
        NudgeCase{"MoveStopsAtTheTopEdge", {100, 795, 200, 100}, 0, 10, false, {100, 800, 200, 100}},
        NudgeCase{"ResizeIsNotClamped", {1400, 100, 40, 100}, 10, 0, true, {1400, 100, 50, 100}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Nudge, RightThenShiftDownThenAltRight)
{
    QRectF f(370, 225, 700, 450);
    // Each result feeds the next call, so the steps add up: x 371, then y 215, then width 701.
    f = nudged(f, 1, 0, false, screen);
    f = nudged(f, 0, -10, false, screen);
    f = nudged(f, 1, 0, true, screen);
    EXPECT_EQ(f, QRectF(371, 215, 701, 450));
}

TEST(Nudge, AltLeftOnAnEightPointCanvasAsksForTooLittle)
{
    // nudged returns the 7 wide rectangle without refusing it; normalized and isUsable decide
    // afterwards. A width of 7 would pass minimumSelection, so resizing has the stricter limit.
    const QRectF asked = nudged({100, 100, 8, 50}, -1, 0, true, screen);
    EXPECT_FALSE(isUsable(normalized(asked, screen), minimumResize));
}

// ---- Marks stay put: the shift given to reframe ----

struct ShiftCase {
    const char *name;
    QRectF old, now;
    QPointF shift;
};

class Shift : public testing::TestWithParam<ShiftCase> {};

// The shift is how much farther a fixed screen point gets from the left and top edges. Left going
// from 100 to 60 gives 40, top going from 200 to 220 gives 20, and top dropping to 160 gives -40.
// Moving the bottom or right edge gives no shift.
TEST_P(Shift, KeepsMarksWhereTheyAreOnScreen)
{
    const ShiftCase &c = GetParam();
    EXPECT_EQ(reframeShift(c.old, c.now), c.shift);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Shift,
    testing::Values(ShiftCase{"LeftEdgeLeftBy50", sel, {50, 100, 250, 100}, {50, 0}},
                    ShiftCase{"TopEdgeDownBy40", sel, {100, 100, 200, 60}, {0, -40}},
                    ShiftCase{"BottomAndRightOnly", sel, {100, 70, 260, 130}, {0, 0}},
                    ShiftCase{"BottomLeftCorner", {370, 225, 700, 450}, {320, 195, 750, 480}, {50, 0}},
                    ShiftCase{"TopRightCorner", {320, 195, 750, 480}, {320, 195, 650, 440}, {0, -40}},
                    ShiftCase{"MovedLeftAndUp", sel, {60, 120, 200, 100}, {40, 20}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Cropping the frozen image ----

struct CropCase {
    const char *name;
    QRectF r;
    // The screen's size in points; its width against the width of pixels sets the scale, and its
    // height is what y is flipped against.
    QSizeF points;
    QSize pixels;
    QRect expected;
};

class Crop : public testing::TestWithParam<CropCase> {};

// The flip comes first, in points, then the scaling, then rounding outward. For {1, 1, 3, 3} at
// scale 1.5, y 1 to 4 flips to 96 to 99 and scales to 144 to 148.5, so rows 144 to 149 are taken,
// 5 in all.
TEST_P(Crop, OneScaleFactorAndAFlipToPixelRows)
{
    const CropCase &c = GetParam();
    EXPECT_EQ(cropPixels(c.r, c.points, c.pixels), c.expected);
}

// Where the image is 200 x 150 for 100 x 100 points, the factor is 2 from the width alone. The
// bottom 10 points then map to rows 180 to 200, past the 150 there are, and the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, Crop,
    testing::Values(
        CropCase{"OneToOne", {370, 225, 700, 450}, {1440, 900}, {1440, 900}, {370, 225, 700, 450}},
        CropCase{"DoubleDensity", {370, 225, 700, 450}, {1440, 900}, {2880, 1800}, {740, 450, 1400, 900}},
        CropCase{"BottomLeftCornerIsTheLastRows", {0, 0, 10, 10}, {1440, 900}, {1440, 900}, {0, 890, 10, 10}},
        CropCase{"FractionalScaleRoundsOutward", {1, 1, 3, 3}, {100, 100}, {150, 150}, {1, 144, 5, 5}},
        CropCase{"WidthDecidesTheFactor", {0, 40, 10, 10}, {100, 100}, {200, 150}, {0, 100, 20, 20}},
        CropCase{"BeyondThePixelRowsIsNothing", {0, 0, 10, 10}, {100, 100}, {200, 150}, {}},
        CropCase{"EmptyRectangleIsNothing", {10, 10, 0, 5}, {100, 100}, {100, 100}, {}},
        CropCase{"NoPixelsIsNothing", {10, 10, 5, 5}, {100, 100}, {0, 0}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Cursor areas ----

TEST(CursorAreas, OneCrosshairWithoutASelection)
{
    const auto areas = cursorAreas(std::nullopt, screen);
    // An assertion, because the next line would index into an empty list.
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas[0], (CursorArea{screen, CursorShape::crosshair}));
}

TEST(CursorAreas, EdgeStripsThenCornerSquaresInOrder)
{
    const auto areas = cursorAreas(sel, screen);
    // Strips reach 6 to either side of an edge, so the left one starts at 94 and is 12 wide;
    // corner squares reach 12, from 88 to 112. The order is part of the result, since cursorAt
    // lets a later area win over an earlier one.
    const QList<CursorArea> expected = {
        {{94, 100, 12, 100}, CursorShape::resizeLeftRight},
        {{294, 100, 12, 100}, CursorShape::resizeLeftRight},
        {{100, 94, 200, 12}, CursorShape::resizeUpDown},
        {{100, 194, 200, 12}, CursorShape::resizeUpDown},
        {{88, 88, 24, 24}, CursorShape::crosshair},
        {{288, 88, 24, 24}, CursorShape::crosshair},
        {{88, 188, 24, 24}, CursorShape::crosshair},
        {{288, 188, 24, 24}, CursorShape::crosshair},
    };
    EXPECT_EQ(areas, expected);

    // This point and the next are also rows in the grab table, so the cursor shown agrees with the
    // edge that grabAt takes there.
    EXPECT_EQ(cursorAt(areas, {95, 150}), CursorShape::resizeLeftRight);
    EXPECT_EQ(cursorAt(areas, {200, 205}), CursorShape::resizeUpDown);
    // (101, 101) also lies in the left and bottom strips, which come earlier in the list.
    EXPECT_EQ(cursorAt(areas, {101, 101}), CursorShape::crosshair); // the corner square wins
    EXPECT_EQ(cursorAt(areas, {106, 150}), std::nullopt);           // strips end outside, half-open
    EXPECT_EQ(cursorAt(areas, {500, 500}), std::nullopt);
}

} // namespace
