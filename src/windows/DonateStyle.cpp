// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DonateStyle.h"

#include "base/Brand.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>

namespace DonateStyle {

QFont font(qreal size, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    return f;
}

QFont tabularFont(qreal size, QFont::Weight weight)
{
    QFont f = font(size, weight);
    // Most UI fonts draw tabular figures by default; where this one does not, the fixed font
    // keeps the digits aligned.
    const QFontMetricsF m(f);
    const qreal zero = m.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c) {
        if (!qFuzzyCompare(m.horizontalAdvance(QLatin1Char(c)), zero)) {
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPixelSize(qRound(size));
            fixed.setWeight(weight);
            return fixed;
        }
    }
    return f;
}

void makeSecondary(QWidget *widget)
{
    QPalette pal = widget->palette();
    const QColor c = Brand::secondaryLabel(pal);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    widget->setPalette(pal);
}

} // namespace DonateStyle
