// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ElidedLabel.h"

#include <QFontMetrics>

// Keeps the full text apart from the shown one and cuts it afresh whenever the text or the width
// changes.
ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The shown text must not drive the width, or each cut would alter the size hint it depends
    // on.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(40);
}

void ElidedLabel::setFullText(const QString &text)
{
    full_ = text;
    setToolTip(text);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, room));
}
