// SPDX-License-Identifier: GPL-3.0-or-later
// What the guides repaint: the whole view on every change of state, only the plate (grown by
// 2 points) on a caret tick, nothing on a tick without a pointer.
#include "overlay/BackdropView.h"
#include "overlay/GuideLayout.h"
#include "overlay/GuideView.h"

#include "Events.h"
#include "Printers.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <gtest/gtest.h>

namespace {

// Counts and measures the paint events that reach the guide view while synthetic pointer events
// and direct caret ticks change its state. An event filter on the guides logs the region of each
// paint, and the fixture's flush delivers pending repaints so that a test can compare the log with
// what it expects. Updates merge until the event loop runs, so where a test flushes decides how
// many entries it sees.
class PaintLog : public QObject {
public:
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(e)->region();
        // False lets the event go on to the view, so it still paints.
        return false;
    }
};

class GuideRepaint : public testing::Test {
protected:
    static constexpr int width = 1440, height = 900;
    std::unique_ptr<BackdropView> view;
    PaintLog log;

    void SetUp() override
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        view = std::make_unique<BackdropView>(QSize(width, height), image);
        view->show();
        flush();
        // Installed only after the first flush, so the paints caused by showing the view stay out
        // of the log.
        view->guides()->installEventFilter(&log);
        log.regions.clear();
    }

    void flush()
    {
        // Handling one event can post another, so a single pass might leave a repaint waiting.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Takes overlay coordinates (y up) and gives view coordinates (y down): at(400, 400) is (400,
    // 500).
    QPointF at(qreal x, qreal y) const { return {x, height - y}; }
    QRegion whole() const { return QRegion(view->guides()->rect()); }
};

TEST_F(GuideRepaint, PointerMovesBeforeTheFirstDragRepaintTheWholeViewOncePerTurn)
{
    for (int i = 0; i < 5; ++i)
        events::hover(view.get(), at(400 + i, 400));
    flush();
    ASSERT_EQ(log.regions.size(), 1); // five moves in one turn coalesce into one repaint
    EXPECT_EQ(log.regions[0], whole());
    EXPECT_EQ(view->guides()->state().pointer, QPointF(404, 400));
}

TEST_F(GuideRepaint, CaretTicksRepaintOnlyThePlateGrownByTwo)
{
    events::hover(view.get(), at(400, 400));
    flush();
    const QRectF plate = view->guides()->plate();
    ASSERT_FALSE(plate.isEmpty());
    // Drops the whole-view repaint of the hover, leaving only what the tick causes.
    log.regions.clear();

    const bool before = view->guides()->caretOn();
    view->guides()->tick();
    flush();
    EXPECT_NE(view->guides()->caretOn(), before);
    ASSERT_EQ(log.regions.size(), 1);
    // The repainted area is in whole pixels, so the expected rectangle is rounded outwards after
    // the flip to view coordinates.
    const QRect expected = view->guides()->toView(GuideLayout::caretDirtyRect(plate)).toAlignedRect();
    EXPECT_EQ(log.regions[0].boundingRect(), expected);
    // Under 1 % of the view, 12960 pixels here.
    EXPECT_LT(expected.width() * expected.height(), width * height / 100);
}

TEST_F(GuideRepaint, TicksWithoutAPointerRepaintNothing)
{
    view->setSelection(QRectF(100, 100, 200, 100));
    view->refreshGuides(); // settled: no pointer
    flush();
    log.regions.clear();
    const bool before = view->guides()->caretOn();
    view->guides()->tick();
    view->guides()->tick();
    flush();
    EXPECT_TRUE(log.regions.isEmpty());
    EXPECT_EQ(view->guides()->caretOn(), before);
}

TEST_F(GuideRepaint, EdgeDragsRepaintTheWholeViewPerStep)
{
    view->setSelection(QRectF(100, 100, 200, 100));
    // The selection's right edge is at x = 300, so 302 takes hold of it from 2 points outside.
    events::press(view.get(), at(302, 150));
    flush();
    ASSERT_EQ(log.regions.size(), 1);
    for (int step = 1; step <= 3; ++step) {
        // Flushed after each move, or the three steps would merge into one repaint.
        events::drag(view.get(), at(302 + 10 * step, 150));
        flush();
    }
    // One from the press and three from the steps.
    ASSERT_EQ(log.regions.size(), 4);
    for (const QRegion &r : log.regions)
        EXPECT_EQ(r, whole());
}

TEST_F(GuideRepaint, TheCaretBlinksOnlyWhileShown)
{
    EXPECT_TRUE(view->guides()->isBlinking());
    view->hide();
    EXPECT_FALSE(view->guides()->isBlinking());
}

} // namespace
