/*
 * Tests the status menu against a fake login item: the capture title, the order of the rows, the
 * commands, the keys and the items that appear later. The fixture builds a new menu for each of
 * its tests and hands it callbacks that append a name to a list, so a triggered action is judged
 * by what the list then holds. The login mark is checked by changing the fake behind the menu's
 * back or making it refuse. Log checks compare counts from before and after a step, not the total.
 */
#include "app/StatusMenu.h"

#include "FakeLoginItem.h"
#include "LogLines.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// One row of the title test: the shortcut as displayed, whether it could not be registered, and
// the whole title expected. With failed set, the reason follows the shortcut inside the same
// brackets.
struct CaptureTitleCase {
    const char *name;
    QString display;
    bool failed;
    QString expected;
};

class CaptureTitleTest : public testing::TestWithParam<CaptureTitleCase> {};

TEST_P(CaptureTitleTest, ShowsTheShortcutAfterTwoSpaces)
{
    const CaptureTitleCase &c = GetParam();
    EXPECT_EQ(StatusMenu::captureTitle(c.display, c.failed).toStdString(), c.expected.toStdString());
}

TEST(CaptureTitle, ADesktopWithoutGlobalShortcutsIsNotBlamedOnAnotherProgram)
{
    // The third argument wins over the failure flag: the title gives the desktop as the reason and
    // leaves the shortcut out.
    EXPECT_EQ(StatusMenu::captureTitle(QStringLiteral("⌃⇧⌘2"), true, true).toStdString(),
              "Chụp và ghi chú  (desktop này không cho đặt phím tắt, vào Phím tắt…)");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CaptureTitleTest,
    testing::Values(CaptureTitleCase{"Registered", QStringLiteral("⌃⇧⌘2"), false,
                                     QStringLiteral("Chụp và ghi chú  (⌃⇧⌘2)")},
                    CaptureTitleCase{
                        "HeldByAnotherProgram", QStringLiteral("⌃⇧⌘2"), true,
                        QStringLiteral("Chụp và ghi chú  (⌃⇧⌘2 bị app khác dùng, vào Phím tắt…)")},
                    CaptureTitleCase{"OtherShortcut", QStringLiteral("⌥⇧Space"), false,
                                     QStringLiteral("Chụp và ghi chú  (⌥⇧Space)")}),
    [](const testing::TestParamInfo<CaptureTitleCase> &info) { return std::string(info.param.name); });

// The members are destroyed in reverse order, so the menu goes first, while the login item and the
// list its callbacks write to still exist. Keep menu declared last.
class StatusMenuTest : public testing::Test {
protected:
    FakeLoginItem login;
    QStringList ran;
    std::unique_ptr<StatusMenu> menu;

    void SetUp() override
    {
        // Builds a callback that records a name. Only the pointer is captured, which is enough
        // because the names passed are string literals and live as long as the program.
        auto note = [this](const char *what) { return [this, what] { ran << QLatin1String(what); }; };
        StatusMenu::Actions a;
        a.capture = note("capture");
        a.openFolder = note("openFolder");
        a.openNotices = note("openNotices");
        a.openAbout = note("openAbout");
        a.openShortcut = note("openShortcut");
        a.openSettings = note("openSettings");
        a.quit = note("quit");
        menu = std::make_unique<StatusMenu>(a, login);
    }

    // Matches the full text, shortcut and spaces included, among the top-level actions only. It
    // returns null when nothing matches, so the caller asserts before using the result.
    QAction *item(const QString &text)
    {
        for (QAction *a : menu->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

TEST_F(StatusMenuTest, HasTheItemsInOrderWithTheirKeys)
{
    // actions() lists hidden items too, so these two calls are not needed for the count; they
    // supply the text and the submenu that the rows below expect.
    menu->setNoticesTitle(QStringLiteral("Thông báo (2)"), QStringLiteral("Thông báo, 2 chưa đọc"));
    menu->setDonateMenu(new QMenu(QStringLiteral("Ủng hộ Darvik")));
    QStringList rows;
    for (QAction *a : menu->menu()->actions()) {
        // Turns each action into one text row: "[...]" for a key, "(check)" for a checkable item,
        // ">" for a submenu. The portable key text keeps the result the same on every platform.
        QString r = a->isSeparator() ? QStringLiteral("---") : a->text();
        if (!a->shortcut().isEmpty())
            r += QStringLiteral(" [") + a->shortcut().toString(QKeySequence::PortableText) +
                 QStringLiteral("]");
        if (a->isCheckable())
            r += QStringLiteral(" (check)");
        if (a->menu())
            r += QStringLiteral(" >");
        rows << r;
    }
    const QStringList expected{QStringLiteral("Chụp và ghi chú"),
                               QStringLiteral("Mở thư mục ảnh đã lưu"),
                               QStringLiteral("---"),
                               QStringLiteral("Ủng hộ Darvik >"),
                               QStringLiteral("Thông báo (2)"),
                               QStringLiteral("Giới thiệu Tessel"),
                               QStringLiteral("---"),
                               QStringLiteral("Phím tắt…"),
                               QStringLiteral("Cài đặt nâng cao… [Ctrl+,]"),
                               QStringLiteral("Mở khi đăng nhập (check)"),
                               QStringLiteral("---"),
                               QStringLiteral("Thoát [Ctrl+Q]")};
    // Joined into one string, the rows show as a line-by-line difference when the test fails.
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(menu->noticesItem->toolTip(), QStringLiteral("Thông báo, 2 chưa đọc"));
}

TEST_F(StatusMenuTest, EachItemRunsItsCommand)
{
    // Both titles must be set before the loop, because item() finds actions by their exact text.
    menu->updateCaptureTitle(QStringLiteral("⌃⇧⌘2"), false);
    menu->setNoticesTitle(QStringLiteral("Thông báo"), QStringLiteral("Thông báo"));
    for (const QString &title :
         {QStringLiteral("Chụp và ghi chú  (⌃⇧⌘2)"), QStringLiteral("Mở thư mục ảnh đã lưu"),
          QStringLiteral("Thông báo"), QStringLiteral("Giới thiệu Tessel"), QStringLiteral("Phím tắt…"),
          QStringLiteral("Cài đặt nâng cao…"), QStringLiteral("Thoát")}) {
        QAction *a = item(title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
    }
    // The list must match in order and length, so a command that runs twice or runs a neighbour's
    // callback fails here.
    EXPECT_EQ(ran, (QStringList{"capture", "openFolder", "openNotices", "openAbout", "openShortcut",
                                "openSettings", "quit"}));
}

TEST_F(StatusMenuTest, KeysAnswerWhileTheMenuIsOpen)
{
    // Sent while the menu has not been opened yet; the shortcut must not act from there.
    QTest::keyClick(menu->menu(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty()) << "no key answers while the menu is closed";
    for (Qt::Key key : {Qt::Key_Comma, Qt::Key_Q}) {
        // popup returns at once, unlike exec, so the test can go on to send the key. The menu is
        // opened again in each round because the key before closed it.
        menu->menu()->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->menu()));
        QTest::keyClick(menu->menu(), key, Qt::ControlModifier);
        EXPECT_FALSE(menu->menu()->isVisible()) << "a key closes the menu as a click does";
    }
    EXPECT_EQ(ran, (QStringList{"openSettings", "quit"}));
}

TEST_F(StatusMenuTest, CaptureTitleEscapesAnAmpersandKey)
{
    // In an action's text a single "&" marks a mnemonic, so it is doubled to "&&" to show as
    // itself. iconText has the marks removed and gives the single "&" back.
    menu->updateCaptureTitle(QStringLiteral("⌘&"), false);
    EXPECT_EQ(menu->captureItem->text(), QStringLiteral("Chụp và ghi chú  (⌘&&)"));
    EXPECT_EQ(menu->captureItem->iconText(), QStringLiteral("Chụp và ghi chú  (⌘&)"));
}

TEST_F(StatusMenuTest, OpeningTheMenuReadsTheLoginStatusAgain)
{
    EXPECT_FALSE(menu->loginItem->isChecked());
    // The fake sends no signal, so the mark stays stale until the menu is about to show. Emitting
    // aboutToShow stands in for a real opening.
    login.enabled = true; // switched on elsewhere
    EXPECT_FALSE(menu->loginItem->isChecked());
    emit menu->menu()->aboutToShow();
    EXPECT_TRUE(menu->loginItem->isChecked());
}

TEST_F(StatusMenuTest, LoginItemTogglesAndShowsTheRealStatus)
{
    // Triggering a checkable action flips its mark before the handler runs, so the mark alone
    // proves little; the fake's own state is checked as well.
    menu->loginItem->trigger();
    EXPECT_TRUE(login.enabled);
    EXPECT_TRUE(menu->loginItem->isChecked());

    // The item is on at this point, so the next trigger asks to switch it off. The refusal must
    // bring the mark back to checked and add one log line.
    login.refuse = true;
    const int before = logLinesStartingWith(QStringLiteral("login item: "));
    menu->loginItem->trigger();
    EXPECT_TRUE(menu->loginItem->isChecked()) << "a refused change leaves the mark on the real status";
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("login item: ")), before + 1);
}

TEST_F(StatusMenuTest, HooksRevealTheNoticesAndDonationItems)
{
    // isVisible on an action is its own property and does not depend on the menu being open.
    EXPECT_FALSE(menu->noticesItem->isVisible());
    EXPECT_FALSE(menu->donateItem->isVisible());
    menu->setNoticesTitle(QStringLiteral("Notices (1)"), QStringLiteral("Notices, 1 unread"));
    EXPECT_TRUE(menu->noticesItem->isVisible());
    EXPECT_EQ(menu->noticesItem->text(), QStringLiteral("Notices (1)"));

    auto *sub = new QMenu(QStringLiteral("Ủng hộ Darvik"));
    sub->addAction(QStringLiteral("panel"));
    menu->setDonateMenu(sub);
    EXPECT_TRUE(menu->donateItem->isVisible());
    EXPECT_EQ(menu->donateItem->menu(), sub);
    // Nine items and three separators. The count includes hidden ones, so revealing an item must
    // not add a row.
    EXPECT_EQ(menu->menu()->actions().size(), 12);
    EXPECT_EQ(menu->menu()->actions().indexOf(menu->donateItem), 3) << "in the place of item 4";
}

TEST_F(StatusMenuTest, WithoutATrayHostLogsOneLineAndKeepsTheMenu)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray";
    // The fixture's own menu was built before this point and may have logged its line already, so
    // only the increase is compared.
    const int before = logLinesStartingWith(QStringLiteral("tray: "));
    // Built with empty callbacks, which is enough because none of its items is triggered.
    StatusMenu another({}, login);
    EXPECT_EQ(another.trayIcon(), nullptr);
    EXPECT_EQ(another.menu()->actions().size(), 12);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("tray: ")), before + 1);
}

} // namespace
