// SPDX-License-Identifier: GPL-3.0-or-later
// The backdrop's state machine and what it hands the guides, in overlay space (y up).
#include "overlay/SelectionTracker.h"

#include "Printers.h"

#include <gtest/gtest.h>

namespace {

using Report = SelectionTracker::Report;

// Plays pointer gestures into a SelectionTracker and checks both the outcome each call returns and
// the GuideState read afterwards. A gesture runs press, drag, release, and the release carries the
// report and the final rectangle. An accepted rectangle is stored through settle(), in the
// controller's place. Once a selection is stored, the same calls edit it at its edges or, with ⌘,
// move it, instead of drawing a new one.
class Tracker : public testing::Test {
protected:
    SelectionTracker t{QRectF(0, 0, 1440, 900)};

    // What the controller does after a select or a resize it accepts.
    void settle(const QRectF &r) { t.selection = r; }
};

TEST_F(Tracker, BeforeTheFirstDragOnlyThePointerShows)
{
    EXPECT_TRUE(t.hover({100.3, 200.7}));
    const GuideState g = t.guides();
    EXPECT_EQ(g.pointer, QPointF(100.3, 200.7));
    EXPECT_FALSE(g.hole);
    EXPECT_FALSE(g.handles);
    EXPECT_FALSE(g.dragging);
    EXPECT_FALSE(g.resizing);
}

TEST_F(Tracker, TheFirstDragDimsAroundTheLiveRectangleAndSelects)
{
    EXPECT_EQ(t.press({370, 225}, false).report, Report::none);
    const auto moved = t.drag({1070, 675});
    EXPECT_TRUE(moved.refreshGuides);
    GuideState g = t.guides();
    // The hole spans the two pointer positions: 1070 - 370 = 700 wide and 675 - 225 = 450 high.
    EXPECT_EQ(g.hole, QRectF(370, 225, 700, 450));
    EXPECT_TRUE(g.dragging);
    EXPECT_FALSE(g.handles);

    const auto up = t.release();
    EXPECT_EQ(up.report, Report::select);
    EXPECT_EQ(up.rect, QRectF(370, 225, 700, 450));
    EXPECT_TRUE(up.recomputeCursors);
    EXPECT_TRUE(up.refreshGuides);
    EXPECT_FALSE(t.dragStart);
    EXPECT_FALSE(t.dragRect);

    settle(up.rect);
    g = t.guides();
    EXPECT_FALSE(g.pointer); // settled: no plate, no crosshair
    EXPECT_EQ(g.hole, QRectF(370, 225, 700, 450));
    EXPECT_EQ(g.handles, QRectF(370, 225, 700, 450));
    EXPECT_FALSE(t.hover({10, 10})); // moves are the canvas's now
}

TEST_F(Tracker, ClickWithoutDragCancelsOnce)
{
    t.press({300, 300}, false);
    EXPECT_EQ(t.release().report, Report::cancel);
    // The first release uses up the press, so a second one has nothing left to cancel.
    EXPECT_EQ(t.release().report, Report::none);
}

TEST_F(Tracker, SmallDragIsForgottenAndANewOneWorks)
{
    t.press({100, 100}, false);
    // 3 points wide but 100 high: one short side is enough to drop the drag, and it is not taken
    // for a cancelling click either.
    t.drag({103, 200});
    const auto up = t.release();
    EXPECT_EQ(up.report, Report::none);
    EXPECT_TRUE(up.refreshGuides);
    t.press({500, 400}, false);
    // Dragged towards smaller x and y, so the rectangle must be normalised: its origin is the end
    // point (300, 200), not the press.
    t.drag({300, 200});
    const auto again = t.release();
    EXPECT_EQ(again.report, Report::select);
    EXPECT_EQ(again.rect, QRectF(300, 200, 200, 200));
}

TEST_F(Tracker, AdjustingHidesHandlesAndReadsOutPointerAndSize)
{
    settle({100, 100, 200, 100});
    // x = 302 lies 2 points outside the right edge at 300 and still takes hold of it.
    const auto down = t.press({302, 150}, false);
    EXPECT_EQ(down.report, Report::resizeBegin);
    GuideState g = t.guides();
    EXPECT_TRUE(g.resizing);
    EXPECT_FALSE(g.dragging);
    EXPECT_FALSE(g.handles);
    EXPECT_EQ(g.pointer, QPointF(302, 150));
    EXPECT_EQ(g.hole, QRectF(100, 100, 200, 100));

    // The edge moves by the pointer's travel, 332 - 302 = 30, so the width goes from 200 to 230.
    // The 50 points of vertical travel do not touch a right-edge resize.
    t.drag({332, 200});
    EXPECT_EQ(t.guides().hole, QRectF(100, 100, 230, 100));
    const auto up = t.release();
    EXPECT_EQ(up.report, Report::resize);
    EXPECT_EQ(up.rect, QRectF(100, 100, 230, 100));
    EXPECT_FALSE(t.edit);
}

TEST_F(Tracker, PressAndReleaseOnAnEdgeReportsTheUnchangedSelection)
{
    settle({100, 100, 200, 100});
    // 5 points outside the left edge. With no drag in between, the release still answers
    // resizeBegin with a resize.
    EXPECT_EQ(t.press({95, 150}, false).report, Report::resizeBegin);
    const auto up = t.release();
    EXPECT_EQ(up.report, Report::resize);
    EXPECT_EQ(up.rect, QRectF(100, 100, 200, 100));
}

TEST_F(Tracker, CommandMoveShowsTheClosedHand)
{
    settle({100, 100, 200, 100});
    EXPECT_EQ(t.press({200, 150}, false).report, Report::none); // no ⌘: ignored
    EXPECT_FALSE(t.edit);
    EXPECT_EQ(t.press({200, 150}, true).report, Report::resizeBegin);
    // The travel is (-40, +20), so the origin goes from (100, 100) to (60, 120) and the size
    // stays.
    const auto moved = t.drag({160, 170});
    EXPECT_TRUE(moved.closedHand);
    EXPECT_EQ(t.release().rect, QRectF(60, 120, 200, 100));
}

TEST_F(Tracker, ReleaseWithASettledSelectionAndNoEditDoesNothing)
{
    settle({100, 100, 200, 100});
    // Far from every edge and without ⌘, so neither an edit nor a new drag begins, and the release
    // must not count as a cancelling click.
    t.press({700, 700}, false);
    const auto up = t.release();
    EXPECT_EQ(up.report, Report::none);
    EXPECT_FALSE(up.refreshGuides);
}

} // namespace
