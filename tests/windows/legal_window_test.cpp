// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/LegalNoticeDialog.h"

#include "UrlRecorder.h"
#include "base/Preferences.h"
#include "windows/Legal.h"
#include "windows/Links.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include <qpa/qwindowsysteminterface.h>

namespace {

// Drives the real notice window and checks which ways of leaving it count as the user's answer.
// The fixture gives each test its own preferences file and a window built on it; present() shows
// the window and seen() reads back what dismissing it stored. The button, Return, Escape, Ctrl+W
// and the close box store "1.0", while showing it, following a link, hiding it from code or
// quitting the program store nothing.
class LegalWindowTest : public testing::Test {
protected:
    // The order of these three matters: the file lives in the directory and the window is built on
    // the preferences, so each must be constructed before, and destroyed after, the one that
    // follows it.
    QTemporaryDir tmp;
    Preferences prefs{tmp.filePath(QStringLiteral("p.conf"))};
    LegalNoticeDialog window{prefs};

    void present()
    {
        window.presentWithoutFocus();
        // A failed ASSERT returns from this helper only; the calling test carries on and fails at
        // its own checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    std::optional<QString> seen() const { return prefs.string(PrefKey::legalSeenVersion); }
    // Finds a button by its exact visible text and gives null when there is none, so a caption
    // changed in the window has to be changed here too.
    QPushButton *buttonTitled(const QString &text)
    {
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

TEST_F(LegalWindowTest, ShowsTheNoticeWithoutTakingTheFocus)
{
    present();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessel · Điều khoản mới"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("heading"))->text(),
              QStringLiteral("Điều khoản mới"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("body"))->text(), Legal::noticeBody());
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(seen()) << "showing is not acknowledging";

    QPushButton *eula = buttonTitled(QStringLiteral("Điều khoản sử dụng (EULA)"));
    QPushButton *privacy = buttonTitled(QStringLiteral("Quyền riêng tư"));
    ASSERT_TRUE(eula && privacy);
    EXPECT_EQ(eula->accessibleName(), QStringLiteral("Điều khoản sử dụng (EULA), mở ") +
                                          Legal::eula().host() + QStringLiteral(" trong trình duyệt"));
    EXPECT_EQ(privacy->toolTip(), Legal::privacy().toString());
    auto *ok = qobject_cast<QPushButton *>(buttonTitled(QStringLiteral("Đã hiểu")));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isDefault());
}

TEST_F(LegalWindowTest, LinksOpenThePagesAndLeaveTheWindowOpen)
{
    present();
    UrlRecorder recorder;
    buttonTitled(QStringLiteral("Điều khoản sử dụng (EULA)"))->click();
    buttonTitled(QStringLiteral("Quyền riêng tư"))->click();
    // Compares the whole list, so each click must open one page and the order must be that of the
    // clicks.
    EXPECT_EQ(recorder.opened, (QList<QUrl>{Legal::eula(), Legal::privacy()}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(seen());
}

TEST_F(LegalWindowTest, CloseBoxAcknowledges)
{
    present();
    // What the window system delivers when the user clicks the close box.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle());
    // Can be checked at once: synchronous delivery handles the close event before the call above
    // returns, with no turn of the event loop needed.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(seen(), QStringLiteral("1.0"));
    EXPECT_FALSE(Legal::needsNotice(prefs));
}

TEST_F(LegalWindowTest, ButtonAcknowledges)
{
    present();
    buttonTitled(QStringLiteral("Đã hiểu"))->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(seen(), QStringLiteral("1.0"));
}

TEST_F(LegalWindowTest, ReturnAndEscapeAcknowledge)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // The same window and preferences serve both rounds. Without this, the Escape round would
        // pass on the "1.0" that Return had stored.
        prefs.remove(PrefKey::legalSeenVersion);
        present();
        // present() shows the window without activating it, so activation is requested before the
        // key is sent.
        window.activateWindow();
        QTest::keyClick(&window, key);
        EXPECT_FALSE(window.isVisible()) << key;
        EXPECT_EQ(seen(), QStringLiteral("1.0")) << key;
    }
}

TEST_F(LegalWindowTest, ACloseCommandAcknowledges)
{
    present();
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(seen(), QStringLiteral("1.0"));
}

// Quit, a logout or SIGTERM end the program with the window open: the delegate that owns it
// is destroyed after the event loop has ended. That is not the user's answer.
TEST(LegalWindowQuitTest, EndingTheProgramWithTheWindowOpenRecordsNothing)
{
    QTemporaryDir tmp;
    Preferences prefs{tmp.filePath(QStringLiteral("p.conf"))};
    // Held by pointer instead of the fixture's member, so that the window can be destroyed in
    // mid-test while the preferences outlive it and can still be read.
    auto window = std::make_unique<LegalNoticeDialog>(prefs);
    window->presentWithoutFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The quit event the application gets first, then the close of every window it makes.
    QEvent quit(QEvent::Quit);
    // Hands the window the quit event directly, as if it filtered the application's events, so the
    // test program itself does not quit. The cast reaches eventFilter through QObject, where it is
    // public; the call is virtual and still runs the dialog's own version.
    static_cast<QObject *>(window.get())->eventFilter(QCoreApplication::instance(), &quit);
    // The same close event stores "1.0" in CloseBoxAcknowledges. Only the quit event before it
    // makes the difference, so the order of these two lines is the point of the test.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
    window.reset();
    EXPECT_FALSE(prefs.string(PrefKey::legalSeenVersion));

    // A second window that has seen no quit event, to show that hiding alone is not taken as an
    // answer either.
    LegalNoticeDialog other(prefs);
    other.presentWithoutFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.hide(); // hidden by the program, as a destroyed window is
    EXPECT_FALSE(prefs.string(PrefKey::legalSeenVersion));
}

} // namespace
