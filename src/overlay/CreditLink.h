// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

// The one-line credit under the toolbar's buttons: "/" in the brand colour for dark
// backgrounds, then "by_" and the maker's handle in a secondary colour. A click emits
// clicked(); what it opens is the toolbar's business. Never takes the keyboard focus.
class CreditLink : public QAbstractButton {
    Q_OBJECT
public:
    explicit CreditLink(const QString &handle, QWidget *parent = nullptr);

    // The two runs as shown: "/" and "by_<handle>".
    QString slashRun() const { return QStringLiteral("/"); }
    QString handleRun() const { return QStringLiteral("by_") + handle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString handle_;
};
