// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/AmountChips.h"

#include <QHBoxLayout>
#include <QPushButton>

AmountChips::AmountChips(const QStringList &labels, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(labels[i], this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        // A plain checkable button would toggle itself off on a second click; the
        // selection is ours to set.
        connect(button, &QPushButton::clicked, this, [this, i] {
            setSelectedSegment(i);
            emit activated(i);
        });
        row->addWidget(button);
        buttons_.append(button);
    }
}

void AmountChips::setSelectedSegment(int index)
{
    selected_ = (index >= 0 && index < buttons_.size()) ? index : -1;
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == selected_);
}
