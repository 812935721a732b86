// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QPalette>

class QWidget;

// Fonts and colours of the donation panel and window. Sizes are in points of the layout,
// which Qt calls logical pixels, so text keeps its proportion to the code and the window.
namespace DonateStyle {
QFont font(qreal size, QFont::Weight weight = QFont::Normal);
// The font with digits of equal width, so the amount does not jitter as it changes.
QFont tabularFont(qreal size, QFont::Weight weight);
// Gives the widget's text the secondary label colour of the brand.
void makeSecondary(QWidget *widget);
} // namespace DonateStyle
