// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenChoice.h"

#include <gtest/gtest.h>

namespace {

// Checks which screen index is chosen for a pointer position. Each row passes its pointer, screen
// frames and main index to chooseScreen(); a frame holding the pointer wins, otherwise the main
// index is the answer, and -1 means there is no screen to choose.
struct Case {
    const char *name;
    QPointF pointer;
    QList<QRectF> frames;
    int mainIndex;
    int expected;
};

class ScreenChoiceTest : public testing::TestWithParam<Case> {};

TEST_P(ScreenChoiceTest, PicksTheScreenUnderThePointer)
{
    const Case &c = GetParam();
    EXPECT_EQ(chooseScreen(c.pointer, c.frames, c.mainIndex), c.expected);
}

const QRectF primary(0, 0, 1440, 900);
const QRectF right(1440, 0, 1280, 1024);
const QRectF above(-200, -1080, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Edges, ScreenChoiceTest,
    testing::Values(Case{"inside", {100, 100}, {primary, right}, 0, 0},
                    Case{"second_screen", {2000, 500}, {primary, right}, 0, 1},
                    Case{"top_edge_belongs_to_the_screen", {500, 0}, {primary}, 0, 0},
                    Case{"left_edge_belongs_to_the_screen", {1440, 10}, {primary, right}, 0, 1},
                    Case{"right_edge_goes_to_the_screen_on_the_right", {1440, 300}, {primary, right}, 0, 1},
                    Case{"right_edge_with_nothing_there_takes_main", {1440, 300}, {primary}, 0, 0},
                    Case{"bottom_edge_goes_to_the_screen_below_or_main", {300, 900}, {primary, right}, 1, 1},
                    Case{"negative_coordinates", {-100, -5}, {primary, above}, 0, 1},
                    Case{"off_every_screen_takes_main", {5000, 5000}, {primary, right}, 1, 1},
                    Case{"off_every_screen_no_main", {5000, 5000}, {primary}, -1, -1},
                    Case{"no_screen", {0, 0}, {}, 0, -1}),
    [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
