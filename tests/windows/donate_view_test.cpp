// SPDX-License-Identifier: GPL-3.0-or-later
// The donation panel's controls and actions, its menu variant and the window, offscreen.
#include "windows/AmountChips.h"
#include "windows/Donate.h"
#include "windows/DonateMenu.h"
#include "windows/DonateView.h"
#include "windows/DonateWindowController.h"
#include "windows/QrView.h"

#include "selftest/QrReader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks that the amount, its label and the code agree. The expected image is built with the
// configured account, so this does not suit a view made with another one.
void expectShows(const DonateView &view, qint64 amount)
{
    EXPECT_EQ(view.amount(), amount);
    EXPECT_EQ(view.amountLabel()->text(), Donate::vnd(amount));
    EXPECT_EQ(view.qrView()->image(), Donate::qr(amount, view.side()));
}

// A real click, so the path from the chip to the view is tested along with the result.
void clickChip(DonateView &view, int index)
{
    QTest::mouseClick(view.chips()->segment(index), Qt::LeftButton);
}

// Types text key by key (any script: each key event carries its character), then Return.
void type(QLineEdit *field, const QString &text)
{
    // Starts from an empty field, so the text is exactly what the caller passes. Events go
    // straight to the field, which therefore needs neither focus nor a window on screen.
    field->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    // Return is what commits the text to the view.
    QTest::keyClick(field, Qt::Key_Return);
}

TEST(DonateViewTest, StartsAtTheMinimumWithEveryItemOfTheWindowVariant)
{
    // The second argument chooses the variant: false is the window one, which has the amount field
    // and no button to open a window.
    DonateView view(240, false);
    expectShows(view, 50000);
    EXPECT_EQ(view.amountLabel()->text(), QStringLiteral("50.000đ"));
    ASSERT_EQ(view.chips()->count(), 4);
    QStringList labels;
    for (int i = 0; i < 4; ++i)
        labels << view.chips()->segment(i)->text();
    EXPECT_EQ(labels, (QStringList{"50k", "100k", "200k", "500k"}));
    EXPECT_EQ(view.chips()->selectedSegment(), 0);
    ASSERT_NE(view.custom(), nullptr);
    EXPECT_EQ(view.custom()->placeholderText(), QStringLiteral("Số khác, ví dụ 150000"));
    EXPECT_EQ(view.custom()->width(), 200);
    EXPECT_EQ(view.openWindowButton(), nullptr);
    EXPECT_EQ(view.qrView()->size(), QSize(240, 240));
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Chép số tài khoản"));
    // The expected account lines are built from the configuration, so they follow a change of
    // account.
    const DonationAccount account = DonationAccount::configured();
    EXPECT_EQ(view.accountLabel()->text(),
              account.bankName + " · " + account.accountNumber + "\n" + account.accountHolder);
    EXPECT_TRUE(view.accountLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    QStringList texts;
    for (const QLabel *l : view.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ủng hộ Darvik")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Quét bằng app ngân hàng bất kỳ · tối thiểu 50.000đ")));
}

TEST(DonateViewTest, ChoosingAPresetShowsItAndClearsTheField)
{
    DonateView view(240, false);
    // The view starts on chip 0, so this order makes every click change the selection, the last
    // one returning to 0.
    for (int i : {2, 3, 1, 0}) {
        // setText fills the field without committing it, so there is something for the click to
        // clear.
        view.custom()->setText(QStringLiteral("123456"));
        clickChip(view, i);
        // Chips and presets share their index: chip 2 stands for the third amount.
        expectShows(view, Donate::amounts[size_t(i)]);
        EXPECT_EQ(view.chips()->selectedSegment(), i);
        EXPECT_TRUE(view.custom()->text().isEmpty());
    }
    // A second click on the selected chip keeps it selected.
    clickChip(view, 0);
    EXPECT_EQ(view.chips()->selectedSegment(), 0);
    // With no segment selected the first preset is taken.
    clickChip(view, 3);
    // Clears the selection and calls the handler directly. The click on chip 3 before it left
    // 500000 showing, so reading 50000 afterwards proves that the amount really changed.
    view.chips()->setSelectedSegment(-1);
    view.chipChanged();
    expectShows(view, 50000);
}

// One commit: the chip clicked first, the text typed, then the amount, field text and selected
// chip expected afterwards; segment is -1 when no chip matches.
struct CustomCase {
    const char *name;
    int startChip;
    const char16_t *typed;
    qint64 amount;
    const char16_t *fieldAfter;
    int segment;
};

class DonateCustomAmount : public testing::TestWithParam<CustomCase> {};

// The first click gives a known amount and selection, so refused input can be seen to leave both
// alone.
TEST_P(DonateCustomAmount, CommitWithReturn)
{
    const CustomCase &c = GetParam();
    DonateView view(240, false);
    clickChip(view, c.startChip);
    type(view.custom(), QString::fromUtf16(c.typed));
    expectShows(view, c.amount);
    EXPECT_EQ(view.custom()->text(), QString::fromUtf16(c.fieldAfter));
    EXPECT_EQ(view.chips()->selectedSegment(), c.segment);
}

// A raised amount rewrites the field, "20000" becoming "50000", while accepted text stays as
// typed, dots included. Refused text also stays in the field, and the amount and chip keep their
// values. An amount equal to a preset selects its chip even when typed with dots and a currency
// sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, DonateCustomAmount,
    testing::Values(CustomCase{"BelowMinimumRaisedAndFieldReset", 2, u"20000", 50000, u"50000", 0},
                    CustomCase{"ZeroRaised", 1, u"0", 50000, u"50000", 0},
                    CustomCase{"PresetSelectsItsSegment", 0, u"200000", 200000, u"200000", 2},
                    CustomCase{"OtherAmountSelectsNoSegment", 0, u"150000", 150000, u"150000", -1},
                    CustomCase{"DotGroupsKeptAsTyped", 0, u"150.000", 150000, u"150.000", -1},
                    CustomCase{"SpaceGroups", 0, u"150 000", 150000, u"150 000", -1},
                    CustomCase{"WithCurrencySign", 0, u"500.000đ", 500000, u"500.000đ", 3},
                    CustomCase{"MinimumExactlyNotRewritten", 3, u"50.000", 50000, u"50.000", 0},
                    CustomCase{"GarbageChangesNothing", 1, u"abc", 100000, u"abc", 1},
                    CustomCase{"OtherScriptDigitsChangeNothing", 2, u"\u0661\u0665\u0660\u0660\u0660\u0660",
                               200000, u"\u0661\u0665\u0660\u0660\u0660\u0660", 2},
                    CustomCase{"BeyondRangeChangesNothing", 1, u"99999999999999999999", 100000,
                               u"99999999999999999999", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DonateViewTest, LeavingTheFieldCommitsAndAPresetThenClearsIt)
{
    DonateView view(240, false);
    view.show();
    // Focus changes reach the field only in an active window, and this test commits by moving the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.custom()->setFocus();
    QTest::keyClicks(view.custom(), QStringLiteral("150000"));
    EXPECT_EQ(view.amount(), 50000) << "typing alone commits nothing";
    // Takes the focus away from the field without a Return, which has to commit the text just the
    // same.
    view.copyButton()->setFocus();
    expectShows(view, 150000);
    EXPECT_EQ(view.chips()->selectedSegment(), -1);
    clickChip(view, 1);
    expectShows(view, 100000);
    EXPECT_TRUE(view.custom()->text().isEmpty());
}

TEST(DonateViewTest, CopyAccountPutsOnlyTheNumberOnTheClipboard)
{
    QClipboard *clipboard = QApplication::clipboard();
    // Puts an image on the clipboard first, so the checks below show that copying replaces the old
    // contents and does not add to them.
    clipboard->setImage(QImage(4, 4, QImage::Format_RGB32));
    DonateView view(240, false);
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    const QMimeData *data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), DonationAccount::configured().accountNumber);
    EXPECT_FALSE(data->hasImage());
    EXPECT_FALSE(data->hasHtml());
}

// The parameter is true for the menu variant and false for the window one.
class DonateQrDrawing : public testing::TestWithParam<bool> {};

TEST_P(DonateQrDrawing, DrawnWithoutSmoothingAndReadable)
{
    const bool inMenu = GetParam();
    const qreal side = inMenu ? 180 : 240;
    DonateView view(side, inMenu);
    // Moves off the starting amount, so the code read back at the end must be a redrawn one.
    QTest::mouseClick(view.chips()->segment(1), Qt::LeftButton);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Grabs the widget as painted, at the screen's pixel ratio, so scaling between the code's
    // image and the widget is part of the test.
    const QPixmap shot = view.qrView()->grab();
    const QImage image = shot.toImage().convertToFormat(QImage::Format_Grayscale8);
    const qreal dpr = shot.devicePixelRatio();
    EXPECT_EQ(image.size(), QSize(qRound(side * dpr), qRound(side * dpr)));
    // Away from the rounded corners every pixel is pure black or white: no filtered edges.
    const int corner = qCeil(10 * dpr);
    // Counts pixels that are neither black nor white, leaving out a 10-point strip on each side
    // where the rounded corners may blend. Smoothing while scaling would leave grey along the
    // module edges.
    int grey = 0;
    for (int y = corner; y < image.height() - corner; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = corner; x < image.width() - corner; ++x)
            grey += row[x] != 0 && row[x] != 255;
    }
    EXPECT_EQ(grey, 0) << "at pixel ratio " << dpr;
    EXPECT_EQ(readQrCode(image, QrEffort::thorough), Donate::payload(100000));
}

INSTANTIATE_TEST_SUITE_P(Variants, DonateQrDrawing, testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Menu180" : "Window240"; });

// The note of 120 characters makes its element 124 bytes with the inner header, past the 99 that
// two digits can state, so there is no code to show. The chips and the label must still work.
TEST(DonateViewTest, NoCodeLeavesTheRestWorking)
{
    DonationAccount account = DonationAccount::configured();
    account.transferNote = QString(120, QLatin1Char('x'));
    DonateView view(240, false, account);
    EXPECT_TRUE(view.qrView()->image().isNull());
    clickChip(view, 2);
    EXPECT_EQ(view.amountLabel()->text(), QStringLiteral("200.000đ"));
}

// Opens the donation submenu beside its parent menu before each test, so that the tests can see
// whether a click closes both. opened counts the calls to open the window.
class DonateMenuTest : public testing::Test {
protected:
    QMenu top{QStringLiteral("Tessel")};
    QMenu *sub = nullptr;
    DonateView *view = nullptr;
    int opened = 0;

    void SetUp() override
    {
        sub = makeDonateMenu([this] { ++opened; }, &top);
        top.addMenu(sub);
        view = sub->findChild<DonateView *>();
        // A fatal failure here skips the test body, so the tests can use view without checking it.
        ASSERT_NE(view, nullptr);
        top.popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        // Opened directly to the right of the parent menu instead of by hovering, which needs no
        // pointer movement or delay.
        sub->popup(QPoint(top.geometry().right() + 1, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
    }

    // A real press and release through the menu's window, as the pointer would give them.
    void clickAt(QWidget *target)
    {
        // The click goes to the menu's window at the target's position, not to the target itself,
        // so the menu's own mouse handling takes part as it would for a user.
        const QPoint inMenu = target->mapTo(sub, target->rect().center());
        QTest::mouseClick(sub->windowHandle(), Qt::LeftButton, {}, inMenu);
        // Lets queued events run before the caller checks the result.
        QCoreApplication::processEvents();
    }
};

// The null field and the present button are the reverse of the window variant; an amount other
// than the presets has to be entered in the window.
TEST_F(DonateMenuTest, MenuVariantHasNoFieldAndAnOpenButton)
{
    EXPECT_EQ(sub->title(), QStringLiteral("Ủng hộ Darvik"));
    EXPECT_TRUE(view->inMenu());
    EXPECT_EQ(view->side(), 180);
    EXPECT_EQ(view->qrView()->size(), QSize(180, 180));
    EXPECT_EQ(view->custom(), nullptr);
    EXPECT_TRUE(view->findChildren<QLineEdit *>().isEmpty());
    ASSERT_NE(view->openWindowButton(), nullptr);
    EXPECT_EQ(view->openWindowButton()->text(), QStringLiteral("Mở cửa sổ ủng hộ…"));
    EXPECT_EQ(view->size(), view->sizeHint());
}

// In the menu the code itself acts as a button: one click must call the callback once and close
// the submenu and its parent.
TEST_F(DonateMenuTest, ClickOnTheCodeClosesTheMenusAndOpensTheWindow)
{
    clickAt(view->qrView());
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(top.isVisible());
}

TEST_F(DonateMenuTest, OpenButtonClosesTheMenusAndOpensTheWindow)
{
    clickAt(view->openWindowButton());
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(top.isVisible());
}

// A menu normally closes when an item is clicked. Here a chip and the copy button must do their
// own work and leave the menu open, without asking for the window.
TEST_F(DonateMenuTest, ControlsKeepTheirOwnClicks)
{
    clickAt(view->chips()->segment(3));
    EXPECT_EQ(view->amount(), 500000);
    clickAt(view->copyButton());
    EXPECT_EQ(QApplication::clipboard()->text(), DonationAccount::configured().accountNumber);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(sub->isVisible());
}

TEST(DonateViewTest, WindowVariantIgnoresClicksOnTheCode)
{
    DonateView view(240, false);
    int opened = 0;
    // Sets a callback even though none should run, so that an unwanted call is counted.
    view.onOpenWindow = [&] { ++opened; };
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.qrView(), Qt::LeftButton);
    EXPECT_EQ(opened, 0);
}

TEST(DonateWindowTest, TitledClosableFittedAndKeepsItsAmountWhenClosed)
{
    DonateWindowController controller;
    // The window exists before the first show, so its title, flags and contents can be checked
    // while it is hidden.
    QWidget *window = controller.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ủng hộ Darvik"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    DonateView *view = controller.view();
    EXPECT_EQ(view->side(), 240);
    EXPECT_FALSE(view->inMenu());
    ASSERT_NE(view->custom(), nullptr);

    const QString thanksText =
        QStringLiteral("Cảm ơn bạn đã dùng Tessel. Mỗi ly cafe giúp Darvik giữ các công cụ "
                       "Orvane nhẹ, nhanh và cập nhật đều.");
    QLabel *thanks = nullptr;
    // Finds the label by its whole text, so a change of wording fails at the check below.
    for (QLabel *l : view->findChildren<QLabel *>())
        if (l->text() == thanksText)
            thanks = l;
    ASSERT_NE(thanks, nullptr);
    EXPECT_TRUE(thanks->wordWrap());
    EXPECT_LE(thanks->width(), 290);
    // More than two line heights means that the text wraps and has been given the room for it.
    EXPECT_GT(thanks->height(), 2 * thanks->fontMetrics().height()) << "wraps to lines";

    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window takes its size from its contents, so text that wraps to more lines makes it
    // taller instead of being cut.
    EXPECT_EQ(window->size(), window->sizeHint());
    // Every wrapped line has room.
    EXPECT_GE(thanks->height(), thanks->heightForWidth(thanks->width()));
    EXPECT_GE(window->width(), 240 + 32);
    // The thank-you line and then the credit close the window, below the panel's own items.
    EXPECT_GT(thanks->y(), view->copyButton()->y());
    const QWidget *credit = view->findChild<QWidget *>(QStringLiteral("creditButton"));
    ASSERT_NE(credit, nullptr);
    // mapTo gives the position within the view even if the credit sits inside another widget,
    // where its own y() would count from that widget. It must start below the last pixel row of
    // the thank-you text.
    EXPECT_GT(credit->mapTo(view, QPoint()).y(), thanks->y() + thanks->height() - 1);

    // Leaves the starting amount, so that a view built anew on reopening would show 50000 and fail
    // the last check.
    clickChip(*view, 2);
    // Closing hides the window and keeps it alive; the same window and view pointers are used
    // after it, and the chosen 200000 must still be there.
    window->close();
    EXPECT_FALSE(window->isVisible());
    controller.show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.view(), view);
    expectShows(*view, 200000);
}

} // namespace
