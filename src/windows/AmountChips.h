// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

// A row of segments of which at most one is selected; the selection can also be none.
class AmountChips : public QWidget {
    Q_OBJECT
public:
    explicit AmountChips(const QStringList &labels, QWidget *parent = nullptr);

    // The selected segment's index, or -1 when none is.
    int selectedSegment() const { return selected_; }
    // Selects index; any index outside the segments selects none. Emits nothing.
    void setSelectedSegment(int index);
    int count() const { return int(buttons_.size()); }
    QAbstractButton *segment(int index) const { return buttons_.value(index); }

signals:
    // The user chose a segment (also the one already selected).
    void activated(int index);

private:
    QList<QAbstractButton *> buttons_;
    int selected_ = -1;
};
