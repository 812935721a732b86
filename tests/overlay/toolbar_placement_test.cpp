// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/ToolbarPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char *name;
    QRectF selection; // overlay space, y up
    QPointF origin;
};

class ToolbarPlacement : public testing::TestWithParam<PlacementCase> {};

// A 520 x 60 toolbar on a 1440 x 900 screen.
TEST_P(ToolbarPlacement, PlacesTheToolbar)
{
    const PlacementCase &c = GetParam();
    EXPECT_EQ(toolbarOrigin(c.selection, QSizeF(520, 60), QRectF(0, 0, 1440, 900)), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarPlacement,
    testing::Values(
        // Under the selection, right edges aligned.
        PlacementCase{"below", QRectF(100, 300, 700, 450), QPointF(280, 232)},
        // No room below (-48): above at 228; x = -120 is pushed to the 4-point margin.
        PlacementCase{"aboveAndPushedRight", QRectF(100, 20, 300, 200), QPointF(4, 228)},
        // Neither below (-68) nor above (908) fits: inside at 8; x = 920 pulled back to 916.
        PlacementCase{"insideFullScreen", QRectF(0, 0, 1440, 900), QPointF(916, 8)}),
    [](const testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });

struct OutputCase {
    const char *name;
    QRectF selection; // overlay space, y up
    int output;
};

class ToolbarOutput : public testing::TestWithParam<OutputCase> {};

// A 1440 x 900 output with a 640 x 400 one right of it, tops aligned; a toolbar 864 wide.
TEST_P(ToolbarOutput, GoesWhereMostOfTheSelectionIsAndTheToolbarFits)
{
    const QList<QRectF> outputs{QRectF(0, 0, 1440, 900), QRectF(1440, 500, 640, 400)};
    EXPECT_EQ(toolbarOutput(outputs, GetParam().selection, 864), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarOutput,
    testing::Values(
        OutputCase{"mostOnTheWideOne", QRectF(1200, 600, 300, 200), 0},
        // 250 of 400 points wide on the narrow output, which cannot hold the toolbar.
        OutputCase{"mostOnTheNarrowOne", QRectF(1290, 600, 400, 150), 0},
        OutputCase{"onlyOnTheNarrowOne", QRectF(1500, 600, 300, 200), 1}),
    [](const testing::TestParamInfo<OutputCase> &info) { return std::string(info.param.name); });

} // namespace
