// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoticeBadge.h"

#include <QPainter>

// Draws a capsule behind a short centred text. The constructor fixes the look and the colours, and
// paintEvent() paints the capsule first, then lets QLabel put the text on top.
NoticeBadge::NoticeBadge(const QString &text, Look look, const QColor &colour, QWidget *parent)
    : QLabel(parent), look_(look), colour_(colour)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setAlignment(Qt::AlignCenter);
    // 6 px left and right, 1 px above and below the text.
    setContentsMargins(6, 1, 6, 1);
    // Fixed both ways, so a layout keeps the capsule at its size hint instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, look == Look::filled ? QColor(Qt::white) : colour);
    setPalette(p);
}

void NoticeBadge::paintEvent(QPaintEvent *event)
{
    {
        // The enclosing block ends this painter before QLabel::paintEvent() begins its own on the
        // same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (look_ == Look::filled) {
            const QRectF r = rect();
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour_);
            // A radius of half the height makes the ends semicircles: 16 px high gives a radius of
            // 8.
            painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        } else {
            // Half a pixel in, so the one-pixel line falls on whole pixels.
            const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setPen(QPen(colour_, 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
    }
    QLabel::paintEvent(event);
}
