// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/GuideView.h"

#include "overlay/GuideLayout.h"
#include "overlay/GuidePainter.h"
#include "overlay/Magnifier.h"
#include "overlay/OverlaySpace.h"

#include <QPainter>

// Paints the guide layer from the last state it was given and remembers where the plate and the
// magnifier landed. A new state repaints the whole view; the blink timer, which runs between show
// and hide, flips the caret and repaints just the plate, using the rectangle stored by an earlier
// paint. Guides are painted first, then the adjusting callback, then the magnifier on top.
GuideView::GuideView(QWidget *parent) : QWidget(parent), credit_(GuideLayout::credit())
{
    // Clicks go to the backdrop beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    blink.setInterval(blinkInterval);
    connect(&blink, &QTimer::timeout, this, &GuideView::tick);
}

void GuideView::setState(const GuideState &state)
{
    state_ = state;
    update();
}

void GuideView::tick()
{
    if (!state_.pointer)
        return;
    caretOn_ = !caretOn_;
    // Rounded outward to whole pixels, so fractional edges of the caret's area are repainted too.
    update(toView(GuideLayout::caretDirtyRect(plate_)).toAlignedRect());
}

QRectF GuideView::toView(const QRectF &r) const
{
    return OverlaySpace{qreal(height())}.toView(r);
}

void GuideView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF drawn = GuidePainter::paint(painter, state_, QSizeF(size()), caretOn_, credit_);
    // Without a pointer no plate was drawn, and the previous rectangle stays recorded.
    if (!drawn.isNull())
        plate_ = drawn;
    if (state_.resizing && state_.hole && paintWhileAdjusting) {
        painter.save();
        // Keeps the callback's painting off the dimmed area; restore() lifts the clip before the
        // magnifier is drawn.
        painter.setClipRect(toView(*state_.hole));
        paintWhileAdjusting(painter);
        painter.restore();
    }
    // Cleared on each paint, so magnifierRect() is null whenever a condition below fails.
    magnifier_ = QRectF();
    if (state_.magnifier && state_.pointer && frozen_ && !frozen_->isNull()) {
        const QPointF at = OverlaySpace{qreal(height())}.toView(*state_.pointer);
        // Beside the pointer on its own output.
        const QRectF whole(rect());
        magnifier_ = Magnifier::placement(at, toView(GuideLayout::outputAt(state_.outputs, *state_.pointer, whole)));
        painter.drawImage(magnifier_.topLeft(), Magnifier::render(*frozen_, at, frozen_->devicePixelRatio(),
                                                                  GuidePainter::styles().mono));
    }
}

// The caret blinks while the view is on screen, the way it runs while the view is in a window.
void GuideView::showEvent(QShowEvent *)
{
    blink.start();
}

void GuideView::hideEvent(QHideEvent *)
{
    blink.stop();
}
