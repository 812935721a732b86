// SPDX-License-Identifier: GPL-3.0-or-later
// The backdrop's Qt event path: presses, drags and keys turned over into overlay space
// and into the backdrop's signals.
#include "overlay/BackdropView.h"
#include "overlay/GuidePainter.h"
#include "overlay/GuideView.h"
#include "overlay/CaptureSession.h"

#include "Events.h"
#include "Printers.h"

#include <gtest/gtest.h>

namespace {

// Sends synthetic Qt mouse events to a BackdropView and checks the signals, guide state and cursor
// that result. The fixture builds a new view over a plain image for each test, and its slots
// record emitted rectangles and count cancels and adjustment starts. Points are mostly given in
// overlay space, where y grows upward, and at() flips them to widget space before an event is
// sent; expected rectangles stay in overlay space. The last test skips the fixture and builds its
// views from a CaptureSession.
class Backdrop : public testing::Test {
protected:
    static constexpr int width = 1440, height = 900;
    QImage image{width, height, QImage::Format_RGB32};
    std::unique_ptr<BackdropView> view;
    // `resized` collects every `adjusted` signal, so moves of the whole selection land there as
    // well as edge resizes.
    QList<QRectF> selected, resized;
    int cancels = 0, resizeBegins = 0;

    void SetUp() override
    {
        // A QImage built from a size starts with uninitialised pixels.
        image.fill(Qt::darkCyan);
        view = std::make_unique<BackdropView>(QSize(width, height), image);
        QObject::connect(view.get(), &BackdropView::selected, [this](QRectF r) { selected << r; });
        QObject::connect(view.get(), &BackdropView::adjusted, [this](QRectF r) { resized << r; });
        QObject::connect(view.get(), &BackdropView::commandRequested, [this](const Command &c) {
            // A non-fatal check: another command fails the test but is still counted below.
            EXPECT_EQ(c, Command::of(Command::Kind::cancel));
            ++cancels;
        });
        QObject::connect(view.get(), &BackdropView::adjustStarted, [this] { ++resizeBegins; });
    }

    // Overlay space (y up) to the widget's Qt space.
    QPointF at(qreal x, qreal y) const { return {x, height - y}; }

    void dragFromTo(QPointF a, QPointF b, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        events::press(view.get(), at(a.x(), a.y()), mods);
        events::drag(view.get(), at((a.x() + b.x()) / 2, (a.y() + b.y()) / 2), mods);
        events::drag(view.get(), at(b.x(), b.y()), mods);
        // The release carries no modifiers, so a command-drag must finish even when the key is no
        // longer reported.
        events::release(view.get(), at(b.x(), b.y()));
    }
};

TEST_F(Backdrop, ClickWithoutDragCancelsOnce)
{
    events::press(view.get(), at(300, 300));
    events::release(view.get(), at(300, 300));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(selected.isEmpty());
    events::release(view.get(), at(300, 300)); // a stray release changes nothing
    EXPECT_EQ(cancels, 1);
}

TEST_F(Backdrop, NarrowDragIsForgottenThenANewDragSelects)
{
    // Only 3 points wide but 100 high: too little width alone is enough to drop the drag.
    dragFromTo({100, 100}, {103, 200});
    // A dropped drag is not a click either, so it must not cancel.
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_FALSE(view->guides()->state().hole); // the forgotten rectangle is no longer dimmed
    dragFromTo({100, 100}, {300, 200});
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], QRectF(100, 100, 200, 100));
}

TEST_F(Backdrop, ReversedDragsReportTheSameRectangle)
{
    dragFromTo({500, 400}, {300, 200});
    dragFromTo({300, 200}, {500, 400});
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0], QRectF(300, 200, 200, 200));
    EXPECT_EQ(selected[1], QRectF(300, 200, 200, 200));
}

TEST_F(Backdrop, CentredDragReportsExactly700By450)
{
    const QPointF c(width / 2.0, height / 2.0);
    // The centre is (720, 450), so the lower corner is (720 - 350, 450 - 225) = (370, 225).
    dragFromTo(c - QPointF(350, 225), c + QPointF(350, 225));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], QRectF(370, 225, 700, 450));
}

TEST_F(Backdrop, RightClickCancelsBeforeAndAfterASelection)
{
    events::press(view.get(), at(10, 10), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(cancels, 1);
    view->setSelection(QRectF(100, 100, 200, 100));
    events::press(view.get(), at(150, 150), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(cancels, 2);
}

TEST_F(Backdrop, PointerMovesFeedTheGuidesInOverlaySpaceUntilASelectionExists)
{
    // Overlay y is 900 - 199.25 = 700.75; the fractions show that positions are not rounded to
    // whole points.
    events::hover(view.get(), QPointF(100.25, 199.25)); // Qt space
    EXPECT_EQ(view->guides()->state().pointer, QPointF(100.25, 700.75));
    view->setSelection(QRectF(100, 100, 200, 100));
    view->refreshGuides();
    events::hover(view.get(), QPointF(500, 500));
    // The view keeps the last pointer from before the selection, while the guides are given none.
    EXPECT_EQ(view->state().pointer, QPointF(100.25, 700.75));
    EXPECT_FALSE(view->guides()->state().pointer);
}

TEST_F(Backdrop, EdgeDragReportsBeginThenTheNewRectangle)
{
    view->setSelection(QRectF(100, 100, 200, 100));
    // The right edge is at x = 300, so a press 2 points outside it still takes hold of it.
    events::press(view.get(), at(302, 150));
    EXPECT_EQ(resizeBegins, 1);
    events::drag(view.get(), at(332, 200));
    EXPECT_TRUE(view->guides()->state().resizing);
    // The edge moves by the drag's distance, 332 - 302 = 30, giving width 230 and not 232; the 50
    // points of vertical travel are ignored.
    EXPECT_EQ(view->guides()->state().hole, QRectF(100, 100, 230, 100));
    events::release(view.get(), at(332, 200));
    ASSERT_EQ(resized.size(), 1);
    EXPECT_EQ(resized[0], QRectF(100, 100, 230, 100));
}

TEST_F(Backdrop, CommandIsControlOrSuper)
{
    for (Qt::KeyboardModifier command : {Qt::ControlModifier, Qt::MetaModifier}) {
        resized.clear();
        // Both passes start from the same rectangle. The drag is (-40, +20), so the origin goes
        // from (100, 100) to (60, 120) and the size stays.
        view->setSelection(QRectF(100, 100, 200, 100));
        dragFromTo({200, 150}, {160, 170}, command);
        ASSERT_EQ(resized.size(), 1);
        EXPECT_EQ(resized[0], QRectF(60, 120, 200, 100));
    }
    resized.clear();
    dragFromTo({200, 150}, {160, 170}, Qt::AltModifier);
    EXPECT_TRUE(resized.isEmpty());
}

TEST_F(Backdrop, CursorFollowsTheAreasOfTheSelection)
{
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    view->setSelection(QRectF(100, 100, 200, 100));
    view->updateCursorAreas();
    events::hover(view.get(), at(95, 150));
    EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
    events::hover(view.get(), at(200, 204));
    EXPECT_EQ(view->cursor().shape(), Qt::SizeVerCursor);
    // One point inside the corner, within reach of two edges: the corner's cross wins over either
    // edge's arrows.
    events::hover(view.get(), at(101, 101));
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    events::hover(view.get(), at(700, 700));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    // A ⌘-move shows the closed hand while it runs.
    events::press(view.get(), at(200, 150), Qt::ControlModifier);
    events::drag(view.get(), at(210, 150), Qt::ControlModifier);
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
}

// The hint offers W only where the desktop listed its windows (none on Wayland).
TEST(BackdropHint, NamesTheWindowKeyOnlyWhenThereAreWindowsToPick)
{
    QImage screen(1440, 900, QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "windows listed" : "no windows");
        // Declared before the view built on it, so the session is destroyed after the view.
        CaptureSession session(screen, QSizeF(1440, 900));
        if (listed)
            session.setWindowFrames({QRectF(100, 100, 400, 300)});
        BackdropView view(session);
        view.refreshGuides();
        const GuideState &g = view.guides()->state();
        EXPECT_TRUE(g.hint);
        EXPECT_EQ(g.hintWindows, listed);
        // Checks the painted wording as well as the flag, so the two cannot drift apart.
        EXPECT_EQ(GuidePainter::hintText(g.hintWindows).contains(QStringLiteral("W:")), listed);
    }
}

} // namespace
