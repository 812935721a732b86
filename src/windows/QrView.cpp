// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/QrView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Paints a white rounded card in a fixed square widget and, once an image is set, the image
// centred on top.
constexpr qreal cornerRadius = 10;
}

QrView::QrView(qreal side, QWidget *parent) : QWidget(parent)
{
    const int s = qRound(side);
    setFixedSize(s, s);
}

void QrView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

QRectF QrView::imageRect() const
{
    if (image_.isNull())
        return {};
    const QSizeF natural = image_.deviceIndependentSize();
    // An image of 100 by 50 points in a view of side 200 becomes 200 by 100 and starts at (0, 50).
    const QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void QrView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Antialiasing for the card's outline only; the image below is sampled without smoothing.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(card, Qt::white);
    if (image_.isNull())
        return;
    // Keeps the image's square corners from showing outside the card's rounded ones.
    p.setClipPath(card);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(imageRect(), image_);
}
