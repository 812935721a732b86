// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayMenu.h"

#include "FakeAutostart.h"
#include "LogLines.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "base/Brand.h"

#include <QPainter>

namespace {

// One row of the title test. The expected text is the full title, with two spaces before the
// bracket; name becomes the suffix of the generated test.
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
    EXPECT_EQ(TrayMenu::captureTitle(c.display, c.failed).toStdString(), c.expected.toStdString());
}

TEST(CaptureTitle, ADesktopWithoutGlobalShortcutsIsNotBlamedOnAnotherProgram)
{
    // Both flags are set. The missing desktop support takes precedence, so the title neither
    // blames another program nor shows the shortcut.
    EXPECT_EQ(TrayMenu::captureTitle(QStringLiteral("⌃⇧⌘2"), true, true).toStdString(),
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

// Builds a new menu per test around a fake autostart and a list of the commands that ran. The menu
// is declared last and so destroyed first, before the two members it refers to.
class TrayMenuTest : public testing::Test {
protected:
    FakeAutostart login;
    QStringList ran;
    std::unique_ptr<TrayMenu> menu;

    void SetUp() override
    {
        // Makes a callback that appends its name to the list. Capturing the bare pointer is enough
        // for string literals, which live as long as the program.
        auto note = [this](const char *what) { return [this, what] { ran << QLatin1String(what); }; };
        TrayMenu::Actions a;
        a.capture = note("capture");
        a.openFolder = note("openFolder");
        a.openNotices = note("openNotices");
        a.openAbout = note("openAbout");
        a.openShortcut = note("openShortcut");
        a.openSettings = note("openSettings");
        a.quit = note("quit");
        // Records the number it is given, so the tests can tell which delay was chosen and not
        // just that one was.
        a.captureAfter = [this](int seconds) { ran << QStringLiteral("captureAfter %1").arg(seconds); };
        a.cancelDelayed = note("cancelDelayed");
        menu = std::make_unique<TrayMenu>(a, login);
    }

    // Looks through the top level only, by exact text, and returns null for no match. Items inside
    // submenus are reached through delayMenu and recentMenu() instead.
    QAction *item(const QString &text)
    {
        for (QAction *a : menu->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

TEST_F(TrayMenuTest, HasTheItemsInOrderWithTheirKeys)
{
    menu->setNoticesTitle(QStringLiteral("Thông báo (2)"), QStringLiteral("Thông báo, 2 chưa đọc"));
    // Takes one callback that builds the donation menu and one that opens the window. The item's
    // text is expected to be the title of the built menu.
    menu->setDonateEntry([] { return new QMenu(QStringLiteral("Ủng hộ Darvik")); }, [] {});
    QStringList rows;
    // Hidden actions are listed too, which is why the cancel item is among the expected rows
    // although nothing counts down.
    for (QAction *a : menu->menu()->actions()) {
        // One text row per action, with marks added for a key, a checkable item and a submenu, so
        // that order and properties are compared together.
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
                               // no tray host: the plain item a D-Bus menu carries
                               QStringLiteral("Ủng hộ Darvik"),
                               QStringLiteral("Thông báo (2)"),
                               QStringLiteral("Giới thiệu Tessel"),
                               QStringLiteral("---"),
                               QStringLiteral("Ghi chú lên ảnh trong bộ nhớ tạm"),
                               QStringLiteral("Ảnh đã lưu gần đây >"),
                               QStringLiteral("Chụp sau… >"),
                               QStringLiteral("Hủy chụp hẹn giờ"), // shown only while one counts down
                               QStringLiteral("---"),
                               QStringLiteral("Phím tắt…"),
                               QStringLiteral("Cài đặt nâng cao… [Ctrl+,]"),
                               QStringLiteral("Mở khi đăng nhập (check)"),
                               QStringLiteral("---"),
                               QStringLiteral("Thoát [Ctrl+Q]")};
    // As one string with line breaks, a mismatch is reported as a difference between rows.
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(menu->noticesItem->toolTip(), QStringLiteral("Thông báo, 2 chưa đọc"));
}

TEST_F(TrayMenuTest, EachItemRunsItsCommand)
{
    // Sets the texts that the loop looks up; without this call the capture item would have no
    // shortcut in its title and would not be found.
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
    // Compares the order and the number of commands, so an item wired to the wrong callback or
    // running twice fails.
    EXPECT_EQ(ran, (QStringList{"capture", "openFolder", "openNotices", "openAbout", "openShortcut",
                                "openSettings", "quit"}));
}

TEST_F(TrayMenuTest, TheDelayedCaptureCountsDownAndCancels)
{
    QStringList seconds;
    // Each delay is triggered as its text is collected, so the texts and the recorded seconds can
    // be compared position by position.
    for (QAction *a : menu->delayMenu->actions()) {
        seconds << a->text();
        a->trigger();
    }
    EXPECT_EQ(seconds, (QStringList{"3 giây", "5 giây", "10 giây"}));
    EXPECT_EQ(ran, (QStringList{"captureAfter 3", "captureAfter 5", "captureAfter 10"}));
    // Cleared so that the later check sees the cancel command alone.
    ran.clear();

    // Only the display is driven here: the seconds left are passed in by hand and no timer runs in
    // the test. Any number above zero shown as here reveals the item, and 0 hides it again.
    menu->setCountdown(4);
    EXPECT_TRUE(menu->cancelDelayItem->isVisible());
    EXPECT_EQ(menu->cancelDelayItem->text(), QStringLiteral("Hủy chụp hẹn giờ (còn 4 giây)"));
    // The item only asks for the cancel. It goes away when the countdown is set to 0, which is the
    // caller's part.
    menu->cancelDelayItem->trigger();
    EXPECT_EQ(ran, QStringList{"cancelDelayed"});
    menu->setCountdown(0);
    EXPECT_FALSE(menu->cancelDelayItem->isVisible()) << "no cancel item when nothing counts down";
}

// The files saved last: one submenu each (its name, "&" shown as itself) whose items act on
// that file; the list is asked again each time the menu opens, and "clear" empties it.
TEST_F(TrayMenuTest, RecentCapturesActOnTheirOwnFile)
{
    QStringList files{QStringLiteral("/p/a & b.png"), QStringLiteral("/p/c.png")};
    TrayMenu::PictureActions p;
    // Holds the list by reference, so a change made to it below is seen the next time the menu
    // asks, without setting the actions again.
    p.recentFiles = [&files] { return files; };
    p.open = [this](const QString &f) { ran << "open " + f; };
    p.copyAgain = [this](const QString &f) { ran << "copy " + f; };
    p.showInFolder = [this](const QString &f) { ran << "folder " + f; };
    // Changes only the source list; the menu has to ask for the files again to show that they are
    // gone.
    p.clearRecent = [&files] { files.clear(); };
    p.editClipboard = [this] { ran << "clipboard"; };
    menu->setPictureActions(p);

    // Describes the submenu as it stands at the moment of the call: separators as "---" and
    // disabled items with " (off)". It is called again after each change.
    const auto rows = [this] {
        QStringList out;
        for (QAction *a : menu->recentMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("---") : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    // Only the file name is shown, not the path, and its "&" is doubled so that it does not become
    // a mnemonic.
    EXPECT_EQ(rows(), (QStringList{"a && b.png", "c.png", "---", "Xoá danh sách"}));
    // Index 1 is the second file, so a submenu that always acted on the first entry would be
    // caught. Its three items are open, copy again and show in folder, in that order.
    const QList<QAction *> items = menu->recentMenu()->actions()[1]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    for (QAction *a : items)
        a->trigger();
    // The callbacks receive the full path, although the submenu's title shows only the name.
    EXPECT_EQ(ran, (QStringList{"open /p/c.png", "copy /p/c.png", "folder /p/c.png"}));

    files.removeFirst(); // gone since: the menu opening shows it
    // The signal a real opening sends; it is what makes the menu read the list again.
    emit menu->menu()->aboutToShow();
    EXPECT_EQ(rows(), (QStringList{"c.png", "---", "Xoá danh sách"}));
    // The last item is "clear". The next check sends no aboutToShow, so the rows must be up to
    // date right after the command.
    menu->recentMenu()->actions().last()->trigger();
    // An empty list keeps its shape: a disabled placeholder takes the place of the files, and
    // "clear" stays but is disabled.
    EXPECT_EQ(rows(), (QStringList{"Chưa có ảnh nào (off)", "---", "Xoá danh sách (off)"}));

    menu->editClipboardItem->trigger();
    EXPECT_EQ(ran.last(), "clipboard");
}

TEST_F(TrayMenuTest, KeysAnswerWhileTheMenuIsOpen)
{
    // The menu has not been opened yet, so this key must leave the list empty.
    QTest::keyClick(menu->menu(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty()) << "no key answers while the menu is closed";
    for (Qt::Key key : {Qt::Key_Comma, Qt::Key_Q}) {
        menu->menu()->popup(QPoint(10, 10));
        // The key is sent only once the window is really on screen; popup itself returns before
        // that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->menu()));
        QTest::keyClick(menu->menu(), key, Qt::ControlModifier);
        EXPECT_FALSE(menu->menu()->isVisible()) << "a key closes the menu as a click does";
    }
    // One entry per round of the loop. The Ctrl+Q sent to the closed menu must not appear as a
    // third.
    EXPECT_EQ(ran, (QStringList{"openSettings", "quit"}));
}

TEST_F(TrayMenuTest, CaptureTitleEscapesAnAmpersandKey)
{
    // The shortcut's own key is "&". It is doubled in the text, where a single one would mark a
    // mnemonic, and comes back single in iconText.
    menu->updateCaptureTitle(QStringLiteral("⌘&"), false);
    EXPECT_EQ(menu->captureItem->text(), QStringLiteral("Chụp và ghi chú  (⌘&&)"));
    EXPECT_EQ(menu->captureItem->iconText(), QStringLiteral("Chụp và ghi chú  (⌘&)"));
}

TEST_F(TrayMenuTest, WhileALongCaptureRunsTheCaptureItemSaysItStopsIt)
{
    menu->updateCaptureTitle(QStringLiteral("⌃⇧⌘2"), false);
    // The first call starts the state at 0 and the second updates it while it is running, so both
    // the start and the progress are covered.
    menu->setLongCapture(true, 0);
    menu->setLongCapture(true, 3400);
    EXPECT_TRUE(menu->captureItem->text().startsWith(QStringLiteral("Dừng chụp cuộn"))) << menu->captureItem->text().toStdString();
    // The number is written with the group separator of the current locale, 3,400 in an English
    // one, so the expected text is built in the same way.
    EXPECT_TRUE(menu->captureItem->text().contains(QLocale().toString(3400)));
    // The shortcut changed meanwhile: shown once the long capture has ended.
    menu->updateCaptureTitle(QStringLiteral("⌃⇧⌘3"), false);
    EXPECT_TRUE(menu->captureItem->text().startsWith(QStringLiteral("Dừng chụp cuộn")));
    // The item keeps its one command in both states; only its title changes, and the receiver of
    // "capture" decides what it means.
    menu->captureItem->trigger();
    EXPECT_EQ(ran, QStringList{"capture"}) << "the capture command, which stops a running long capture";
    // The end of the long capture must bring back the newest shortcut, ending in 3, not the one
    // that was set when it began.
    menu->setLongCapture(false, 3400);
    EXPECT_EQ(menu->captureItem->text(), QStringLiteral("Chụp và ghi chú  (⌃⇧⌘3)"));
    EXPECT_FALSE(menu->longCaptureShown());
}

TEST_F(TrayMenuTest, OpeningTheMenuReadsTheLoginStatusAgain)
{
    EXPECT_FALSE(menu->loginItem->isChecked());
    // Changing the fake tells the menu nothing, so the mark is expected to be out of date until
    // the menu is about to show.
    login.enabled = true; // switched on elsewhere
    EXPECT_FALSE(menu->loginItem->isChecked());
    emit menu->menu()->aboutToShow();
    EXPECT_TRUE(menu->loginItem->isChecked());
}

TEST_F(TrayMenuTest, AutostartTogglesAndShowsTheRealStatus)
{
    // The action flips its own mark when triggered, so the fake's state is checked too, to prove
    // that the change reached it.
    menu->loginItem->trigger();
    EXPECT_TRUE(login.enabled);
    EXPECT_TRUE(menu->loginItem->isChecked());

    // Autostart is on now, so the trigger asks to turn it off. After the refusal the mark must
    // agree with the fake again, and one line is logged.
    login.refuse = true;
    const int before = logLinesStartingWith(QStringLiteral("login item: "));
    menu->loginItem->trigger();
    EXPECT_TRUE(menu->loginItem->isChecked()) << "a refused change leaves the mark on the real status";
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("login item: ")), before + 1);
}

TEST_F(TrayMenuTest, HooksRevealTheNoticesAndDonationItems)
{
    // Both entries exist from the start but stay hidden until their hook is called.
    EXPECT_FALSE(menu->noticesItem->isVisible());
    EXPECT_FALSE(menu->donateItem->isVisible());
    menu->setNoticesTitle(QStringLiteral("Notices (1)"), QStringLiteral("Notices, 1 unread"));
    EXPECT_TRUE(menu->noticesItem->isVisible());
    EXPECT_EQ(menu->noticesItem->text(), QStringLiteral("Notices (1)"));

    int opened = 0;
    // The counter tells the opener apart from the builder: setting the entry must not open
    // anything, and one trigger must give exactly 1.
    menu->setDonateEntry([] { return new QMenu(QStringLiteral("Ủng hộ Darvik")); }, [&opened] { ++opened; });
    EXPECT_TRUE(menu->donateItem->isVisible());
    EXPECT_EQ(menu->donateItem->text(), QStringLiteral("Ủng hộ Darvik"));
    EXPECT_EQ(menu->donateItem->menu(), nullptr) << "no widget panel unless our own menu is shown";
    menu->donateItem->trigger();
    EXPECT_EQ(opened, 1) << "the plain item opens the donation window";
    // Thirteen items and four separators, hidden ones included, so the count is the same before
    // and after the hooks.
    EXPECT_EQ(menu->menu()->actions().size(), 17);
    // The index starts at 0, so 3 is the fourth row, separators counted.
    EXPECT_EQ(menu->menu()->actions().indexOf(menu->donateItem), 3) << "in the place of item 4";
}

TEST_F(TrayMenuTest, WithoutATrayHostLogsOneLineAndKeepsTheMenu)
{
    // interface() is null without a session bus; the test then goes on, as there can be no tray
    // host to find. A desktop with the watcher registered skips it.
    if (QDBusConnection::sessionBus().interface() &&
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
        GTEST_SKIP() << "this desktop has a tray";
    // Read after the fixture has built its own menu, so a line from that one is not counted.
    const int before = logLinesStartingWith(QStringLiteral("tray: "));
    TrayMenu another({}, login);
    // No icon is made without a host, but the menu itself must still be complete with all its
    // rows.
    EXPECT_EQ(another.trayIcon(), nullptr);
    EXPECT_EQ(another.menu()->actions().size(), 17);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("tray: ")), before + 1);
}

// The tray icon on a light and on a dark panel, at the sizes panels use: at least a tenth of
// its pixels stand out from the panel by 3:1 or more (the old light-grey strokes reached
// 1.3:1 on a light panel).
TEST(TrayMenuIconTest, ReadsOnLightAndDarkPanels)
{
    for (const QColor &panel : {QColor(0xF6, 0xF5, 0xF4), QColor(0xFF, 0xFF, 0xFF), QColor(0x2E, 0x34, 0x36),
                                QColor(0x00, 0x00, 0x00), QColor(0x30, 0x30, 0x30)}) {
        // Every size is drawn on every panel colour, since thin strokes lose contrast to smoothing
        // at the small sizes.
        for (int size : {16, 22, 24, 32}) {
            QImage face(size, size, QImage::Format_ARGB32);
            // The panel is painted first so that half-transparent edge pixels blend with it as on
            // a real panel. A pixel the icon leaves alone has a contrast of 1:1 and is not
            // counted.
            face.fill(panel);
            {
                // The inner block ends the painter before the pixels are read.
                QPainter p(&face);
                TrayMenu::icon().paint(&p, face.rect());
            }
            int legible = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (Brand::contrastRatio(face.pixelColor(x, y), panel) >= 3.0)
                        ++legible;
            // One tenth in whole numbers: at 16 px there are 256 pixels, so 26 legible ones pass
            // (260) and 25 do not (250). At 32 px it takes 103 of 1024.
            EXPECT_GE(legible * 10, size * size) << panel.name().toStdString() << " at " << size << " px: " << legible;
        }
    }
}

} // namespace
