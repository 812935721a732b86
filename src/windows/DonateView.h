// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/DonationAccount.h"

#include <QWidget>

#include <functional>

class AmountChips;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QrView;

// The donation panel: the payment code for the chosen amount, the presets, the account and
// a copy button. Sizes are in points (logical pixels). The menu variant (inMenu) has no free
// amount field and offers to open the donation window; the window variant has the field.
class DonateView : public QWidget {
    Q_OBJECT
public:
    DonateView(qreal side, bool inMenu, const DonationAccount &account = DonationAccount::configured(),
               QWidget *parent = nullptr);

    // How the menu variant opens the donation window; nothing happens when unset.
    std::function<void()> onOpenWindow;

    qint64 amount() const { return amount_; }
    qreal side() const { return side_; }
    bool inMenu() const { return inMenu_; }

    QrView *qrView() const { return qrView_; }
    AmountChips *chips() const { return chips_; }
    QLineEdit *custom() const { return custom_; } // null in the menu variant
    QLabel *amountLabel() const { return amountLabel_; }
    QLabel *accountLabel() const { return accountLabel_; }
    QPushButton *copyButton() const { return copyButton_; }
    QPushButton *openWindowButton() const { return openWindowButton_; } // null in the window variant

    // Appends an item at the bottom of the stack, centred.
    void addArrangedWidget(QWidget *widget);

    // The actions behind the controls.
    void chipChanged();
    void customChanged();
    void copyAccount();
    void openWindow();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void closeMenus();

    DonationAccount account_;
    qreal side_;
    bool inMenu_;
    qint64 amount_;

    QVBoxLayout *stack_ = nullptr;
    QrView *qrView_ = nullptr;
    AmountChips *chips_ = nullptr;
    QLineEdit *custom_ = nullptr;
    QLabel *amountLabel_ = nullptr;
    QLabel *accountLabel_ = nullptr;
    QPushButton *copyButton_ = nullptr;
    QPushButton *openWindowButton_ = nullptr;
};
