// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/PermissionAlert.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the alert for a screen that could not be captured: its texts and buttons, the command it
// copies, which desktops have privacy settings it can open, and how it ends. The setup functions
// fill a QMessageBox that the test owns, so most checks need no modal loop. PermissionAlert::run()
// does block, so its tests start a polling timer first, and the timer acts from inside the alert's
// own event loop. Buttons are found by their exact text, with null for no match, so each result is
// checked before it is clicked.
QAbstractButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST(PermissionAlertTest, TextsAndButtons)
{
    QMessageBox box;
    QPushButton *open = PermissionAlert::setUp(box);
    EXPECT_EQ(box.text(), QStringLiteral("Tessel không chụp được màn hình"));
    EXPECT_EQ(box.informativeText(), QStringLiteral("Cho phép Tessel chụp màn hình trong phần quyền riêng tư (chia sẻ màn hình) của cài đặt màn hình nền, rồi mở lại Tessel."));
    ASSERT_EQ(box.buttons().size(), 2);
    EXPECT_EQ(open->text(), QStringLiteral("Mở cài đặt quyền riêng tư"));
    // The default button is the one Enter presses, so here Enter goes to the settings.
    EXPECT_EQ(box.defaultButton(), open);
    EXPECT_EQ(box.buttonRole(open), QMessageBox::AcceptRole);
    QAbstractButton *later = buttonNamed(&box, QStringLiteral("Để sau"));
    ASSERT_NE(later, nullptr);
    // As the one button with the reject role, "Để sau" is also what Qt presses for Escape.
    EXPECT_EQ(box.buttonRole(later), QMessageBox::RejectRole);
}

TEST(PermissionAlertTest, DesktopAlertSaysWhatToDoAndCopiesTheCommandWithoutClosing)
{
    QMessageBox box;
    // Fills the box with a hint and a command and returns the copy button.
    QPushButton *copy = PermissionAlert::setUpForDesktop(box, QStringLiteral("Cho phép quyền \"screenshot\"."),
                                                         QStringLiteral("gdbus call --session"));
    EXPECT_EQ(box.text(), QStringLiteral("Tessel không chụp được màn hình"));
    // Hint and command are joined by an empty line, so the command can also be read and typed by
    // hand.
    EXPECT_EQ(box.informativeText(), QStringLiteral("Cho phép quyền \"screenshot\".\n\ngdbus call --session"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("Sao chép lệnh"));
    EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Đóng"));
    box.show();
    // A QMessageBox normally closes on a click of any of its buttons; the copy button has to be
    // kept out of that, which the visibility check below proves.
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("gdbus call --session"));
    EXPECT_TRUE(box.isVisible());

    QMessageBox plain;
    // An empty command gives no copy button, so the result is null and callers have to allow for
    // that. The text then ends with the hint, without the empty line.
    EXPECT_EQ(PermissionAlert::setUpForDesktop(plain, QStringLiteral("Hãy dùng phím Print."), QString()), nullptr);
    EXPECT_EQ(plain.buttons().size(), 1);
    EXPECT_EQ(plain.informativeText(), QStringLiteral("Hãy dùng phím Print."));
}

// The alert of a failed grab offers the log's folder where the platform says the log tells
// more (X11): a button that opens it and leaves the alert open, as the copy button does.
TEST(PermissionAlertTest, TheLogButtonOpensTheLogsFolderWithoutClosing)
{
    QMessageBox box;
    int opened = 0;
    // The optional last argument is what adds the log button; the alerts above leave it out and do
    // not get one.
    PermissionAlert::setUpForDesktop(box, QStringLiteral("Không đọc được ảnh màn hình từ máy chủ X."),
                                     QStringLiteral("sudo apt install imagemagick"), [&] { ++opened; });
    QAbstractButton *log = buttonNamed(&box, PermissionAlert::openLogText());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(box.buttons().size(), 3) << "copy, the log, close";
    EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Đóng"));
    box.show();
    log->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(box.isVisible());
    // This alert is about a failed grab, so no button may send the user to the privacy settings.
    for (QAbstractButton *b : box.buttons())
        EXPECT_FALSE(b->text().contains(QStringLiteral("quyền riêng tư"))) << b->text().toStdString();
}

// desktop is written as in XDG_CURRENT_DESKTOP, which may hold several names separated by colons.
struct DesktopCase {
    const char *name;
    const char *desktop;
    bool known;
};

class PrivacySettingsTest : public testing::TestWithParam<DesktopCase> {};

TEST_P(PrivacySettingsTest, KnownOnlyForGnome)
{
    const auto settings = PermissionAlert::privacySettings(QString::fromUtf8(GetParam().desktop));
    EXPECT_EQ(settings.has_value(), GetParam().known);
    // For other desktops there is no command, and reading the empty optional would be undefined.
    if (settings) {
        EXPECT_EQ(settings->program, QStringLiteral("gnome-control-center"));
        EXPECT_EQ(settings->arguments, QStringList{QStringLiteral("privacy")});
    }
}

// "ubuntu:GNOME" must match through one entry of the list, so comparing the whole string with
// "GNOME" would not do. An empty value counts as unknown.
INSTANTIATE_TEST_SUITE_P(Desktops, PrivacySettingsTest,
                         testing::Values(DesktopCase{"gnome", "GNOME", true},
                                         DesktopCase{"ubuntu_gnome_list", "ubuntu:GNOME", true},
                                         DesktopCase{"kde", "KDE", false}, DesktopCase{"xfce", "XFCE", false},
                                         DesktopCase{"none", "", false}),
                         [](const testing::TestParamInfo<DesktopCase> &i) {
                             return std::string(i.param.name);
                         });

// launches is how often the callback that starts the settings must run after a click on button.
struct ClickCase {
    const char *name;
    const char *desktop;
    const char *button;
    int launches;
};

class PermissionAlertClicks : public testing::TestWithParam<ClickCase> {};

TEST_P(PermissionAlertClicks, OnlyTheFirstButtonOpensKnownSettings)
{
    const ClickCase &c = GetParam();
    bool shown = false;
    // Clicks the button once the modal alert is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The alert is not up yet, so the next tick looks again.
        if (!box)
            return;
        shown = box->isVisible();
        // Stopped before the click, so that no later tick acts on the alert a second time.
        poll.stop();
        QAbstractButton *button = buttonNamed(box, QString::fromUtf8(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
    });
    poll.start(10);
    int launches = 0;
    // Does not return until the alert is closed, so the timer has to be running already. The
    // callback counts launches in place of starting a program.
    PermissionAlert::run(QString::fromUtf8(c.desktop),
                         [&](const PermissionAlert::SettingsCommand &) { ++launches; });
    EXPECT_TRUE(shown);
    EXPECT_EQ(launches, c.launches);
}

TEST(PermissionAlertTest, CloseOpenEndsTheModalAlertAsItsCloseButton)
{
    // A capture started from inside the alert's event loop (a shortcut, `tessel --capture`).
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget())
            return;
        shown = true;
        poll.stop();
        PermissionAlert::closeOpen();
    });
    poll.start(10);
    int launches = 0;
    // Uses GNOME, where the settings could be opened: a count of 0 then shows that being closed
    // from outside is not taken for a click on the open button.
    PermissionAlert::run(QStringLiteral("GNOME"), [&](const PermissionAlert::SettingsCommand &) { ++launches; });
    EXPECT_TRUE(shown);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    PermissionAlert::closeOpen(); // none open: nothing happens
}

// The last case clicks the same button as the first, but on a desktop without known settings, so
// the alert closes and nothing is launched.
INSTANTIATE_TEST_SUITE_P(
    Clicks, PermissionAlertClicks,
    testing::Values(ClickCase{"open_on_gnome", "GNOME", "Mở cài đặt quyền riêng tư", 1},
                    ClickCase{"later_on_gnome", "GNOME", "Để sau", 0},
                    ClickCase{"open_elsewhere_only_closes", "XFCE", "Mở cài đặt quyền riêng tư", 0}),
    [](const testing::TestParamInfo<ClickCase> &i) { return std::string(i.param.name); });

} // namespace
