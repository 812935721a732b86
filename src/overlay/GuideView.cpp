#include "overlay/GuideView.h"

#include "overlay/GuideLayout.h"
#include "overlay/GuidePainter.h"

#include <QPainter>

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
    update(toView(GuideLayout::caretDirtyRect(plate_)).toAlignedRect());
}

QRectF GuideView::toView(const QRectF &r) const
{
    return {r.x(), height() - r.y() - r.height(), r.width(), r.height()};
}

void GuideView::setFrozenScreen(const QImage &frozen)
{
    frozen_ = frozen;
    dimmed_ = QImage();
}

void GuideView::paintEvent(QPaintEvent *)
{
    if (state_.hole && dimmed_.isNull() && !frozen_.isNull())
        dimmed_ = GuidePainter::dimmed(frozen_);
    QPainter painter(this);
    GuidePainter::Options options;
    options.dimmedBackground = dimmed_.isNull() ? nullptr : &dimmed_;
    const QRectF drawn = GuidePainter::paint(painter, state_, QSizeF(size()), caretOn_, credit_, options);
    if (!drawn.isNull())
        plate_ = drawn;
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
