// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/CreditLink.h"

#include "base/Brand.h"

#include <QPainter>

#include <algorithm>

namespace {

QFont creditFont(const QFont &base)
{
    QFont f = base;
    // Sizes are points of the overlay, which are Qt's device-independent pixels.
    f.setPixelSize(10);
    f.setWeight(QFont::Medium);
    return f;
}

// The secondary label colour on the dark panel, which is dark whatever the desktop's palette.
QColor secondary()
{
    return QColor(255, 255, 255, 140);
}

} // namespace

CreditLink::CreditLink(const QString &handle, QWidget *parent) : QAbstractButton(parent), handle_(handle)
{
    setFont(creditFont(font()));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(handle_);
    setAccessibleName(slashRun() + handleRun());
    setText(slashRun() + handleRun());
}

QSize CreditLink::sizeHint() const
{
    const QFontMetrics fm(font());
    // The underscore of "by_" reaches below the font's descent in some fonts (DejaVu).
    const int inkBottom = fm.ascent() + fm.boundingRect(slashRun() + handleRun()).bottom() + 1;
    return {fm.horizontalAdvance(slashRun() + handleRun()) + 2, std::max(fm.height(), inkBottom)};
}

void CreditLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int baseline = fm.ascent();
    // Right-aligned: the link ends at the panel's right inset.
    int x = width() - 1 - fm.horizontalAdvance(slashRun() + handleRun());
    QColor slash = Brand::cobaltOnDark();
    QColor rest = secondary();
    if (isDown()) {
        slash.setAlphaF(0.7);
        rest.setAlpha(100);
    }
    p.setPen(slash);
    p.drawText(x, baseline, slashRun());
    x += fm.horizontalAdvance(slashRun());
    p.setPen(rest);
    p.drawText(x, baseline, handleRun());
}
