// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DonateView.h"

#include "windows/AmountChips.h"
#include "windows/Donate.h"
#include "windows/DonateStyle.h"
#include "windows/QrView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps one chosen amount and redraws the payment code and the amount text from it. The preset
// chips and, outside a menu, the free field change that amount; each handler stores it, brings the
// other control into line and ends in refresh(). The account is copied at construction and feeds
// the code, the account text and the copy button alike. In a menu, a click on the bare panel or on
// the open button closes the menus before the callback runs. Chip labels follow the order of
// Donate::amounts, so a chip's index is also its amount's index.
QStringList chipLabels()
{
    QStringList labels;
    // Integer division: 50000 becomes "50k". A preset that is not a whole number of thousands
    // would lose its remainder in the label.
    for (const qint64 preset : Donate::amounts)
        labels << QString::number(preset / 1000) + QLatin1Char('k');
    return labels;
}

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(DonateStyle::font(11));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Items stack from top to bottom in the order they are added. Only one of custom_ and
// openWindowButton_ is created and the other stays null, so code that uses custom_ has to test it.
// refresh() comes last because it writes to qrView_ and amountLabel_.
DonateView::DonateView(qreal side, bool inMenu, const DonationAccount &account, QWidget *parent)
    : QWidget(parent), account_(account), side_(side), inMenu_(inMenu), amount_(Donate::minimumAmount)
{
    stack_ = new QVBoxLayout(this);
    stack_->setSpacing(8);
    stack_->setContentsMargins(16, 12, 16, 12);

    auto *title = new QLabel(tr("Ủng hộ Darvik"), this);
    title->setFont(DonateStyle::font(13, QFont::Bold));
    addArrangedWidget(title);

    auto *hint = new QLabel(tr("Quét bằng app ngân hàng bất kỳ · tối thiểu %1").arg(Donate::vnd(Donate::minimumAmount)),
                            this);
    hint->setFont(DonateStyle::font(11));
    DonateStyle::makeSecondary(hint);
    addArrangedWidget(hint);

    qrView_ = new QrView(side, this);
    addArrangedWidget(qrView_);

    amountLabel_ = new QLabel(this);
    amountLabel_->setFont(DonateStyle::tabularFont(13, QFont::DemiBold));
    amountLabel_->setAlignment(Qt::AlignCenter);
    addArrangedWidget(amountLabel_);

    chips_ = new AmountChips(chipLabels(), this);
    // Chip 0 stands for 50000, the same value amount_ starts with, so the chips and the code agree
    // from the outset.
    chips_->setSelectedSegment(0);
    connect(chips_, &AmountChips::activated, this, [this] { chipChanged(); });
    addArrangedWidget(chips_);

    if (!inMenu_) {
        custom_ = new QLineEdit(this);
        custom_->setFixedWidth(200);
        custom_->setPlaceholderText(tr("Số khác, ví dụ 150000"));
        // Return and leaving the field both commit the text.
        connect(custom_, &QLineEdit::editingFinished, this, [this] { customChanged(); });
        addArrangedWidget(custom_);
    }

    accountLabel_ = new QLabel(this);
    accountLabel_->setTextFormat(Qt::PlainText);
    accountLabel_->setText(account_.bankName + QStringLiteral(" · ") + account_.accountNumber +
                           QLatin1Char('\n') + account_.accountHolder);
    accountLabel_->setAlignment(Qt::AlignCenter);
    accountLabel_->setFont(DonateStyle::font(12));
    accountLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addArrangedWidget(accountLabel_);

    copyButton_ = smallButton(tr("Chép số tài khoản"), this);
    connect(copyButton_, &QPushButton::clicked, this, [this] { copyAccount(); });
    addArrangedWidget(copyButton_);

    if (inMenu_) {
        openWindowButton_ = smallButton(tr("Mở cửa sổ ủng hộ…"), this);
        connect(openWindowButton_, &QPushButton::clicked, this, [this] { openWindow(); });
        addArrangedWidget(openWindowButton_);
    }

    refresh();
}

void DonateView::addArrangedWidget(QWidget *widget)
{
    stack_->addWidget(widget, 0, Qt::AlignHCenter);
}

void DonateView::chipChanged()
{
    // With no chip selected the index is negative; falling back to 0 keeps the array access below
    // in range.
    const int index = chips_->selectedSegment() >= 0 ? chips_->selectedSegment() : 0;
    amount_ = Donate::amounts[size_t(index)];
    // Clearing from code does not emit editingFinished, and an empty field parses to nothing
    // anyway, so the preset just chosen stands.
    if (custom_)
        custom_->clear();
    refresh();
}

void DonateView::customChanged()
{
    if (!custom_)
        return;
    const std::optional<qint64> typed = Donate::parseAmount(custom_->text());
    if (!typed)
        return; // no number in the text: nothing changes
    // Typing 20000 gives an amount of 50000, and the field is rewritten to match. The raised
    // amount is then compared with the presets, so chip 0 is selected as well.
    amount_ = std::max(*typed, Donate::minimumAmount);
    if (*typed < Donate::minimumAmount)
        custom_->setText(QString::number(Donate::minimumAmount));
    // Stays -1 when no preset equals the amount, as with 150000.
    int match = -1;
    for (size_t i = 0; i < Donate::amounts.size(); ++i)
        if (Donate::amounts[i] == amount_)
            match = int(i);
    chips_->setSelectedSegment(match);
    refresh();
}

void DonateView::copyAccount()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto *data = new QMimeData;
    data->setText(account_.accountNumber);
    // The clipboard takes ownership of data, so it is not deleted here.
    clipboard->setMimeData(data);
}

void DonateView::openWindow()
{
    closeMenus();
    if (onOpenWindow)
        onOpenWindow();
}

void DonateView::closeMenus()
{
    // The menu that holds this view and the menu it hangs from.
    QList<QMenu *> menus;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *menu = qobject_cast<QMenu *>(w);
        if (!menu)
            continue;
        menus << menu;
        // A submenu need not be a widget child of the menu that shows it, so walking the parents
        // can miss that menu. The submenu's own action leads there: its associated objects include
        // the menus it was added to.
        for (QObject *o : menu->menuAction()->associatedObjects())
            if (auto *parentMenu = qobject_cast<QMenu *>(o); parentMenu && parentMenu != menu)
                menus << parentMenu;
    }
    for (QMenu *menu : menus)
        menu->hide();
}

void DonateView::mousePressEvent(QMouseEvent *event)
{
    // In a menu the press is ours, so the release comes back here and not to the menu.
    if (inMenu_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// After a press the view keeps receiving the mouse even outside its bounds, so the rect() test
// lets the user drag off the panel and let go without opening the window.
void DonateView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release on the view itself (the code, a label, the margins) opens the window; the
    // controls take their own clicks before this.
    if (inMenu_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        openWindow();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DonateView::refresh()
{
    // Donate::qr() raises low amounts to the minimum too. amount_ is never below it, so the code
    // and the text under it show the same sum.
    qrView_->setImage(Donate::qr(amount_, side_, account_));
    amountLabel_->setText(Donate::vnd(amount_));
}
