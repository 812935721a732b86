// SPDX-License-Identifier: GPL-3.0-or-later
// The donation code as it is shown on a real X screen: a screenshot of the whole screen,
// taken by ImageMagick, must read back as exactly the payload of the amount shown.
#include "windows/AmountChips.h"
#include "windows/Donate.h"
#include "windows/DonateView.h"
#include "windows/DonateWindowController.h"

#include "RootScreenshot.h"
#include "selftest/QrReader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString artifact(const QString &name)
{
    // Kept in the build folder so a person can look at what the test saw.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return QStringLiteral(TESSEL_ARTIFACTS "/") + name + QStringLiteral("-x") + scale +
           QStringLiteral(".png");
}

// Takes screenshots, running the event loop between them, until one holds the code with the
// payload wanted: a screenshot taken before the window has repainted still shows the code
// of the amount before. Returns the last code read.
std::optional<QString> readScreen(const QString &savePath, const QString &wanted, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    std::optional<QString> text;
    while (text != wanted && t.elapsed() < ms) {
        QTest::qWait(200);
        if (const std::optional<QString> read = readQrCode(screenshotRoot(savePath), QrEffort::thorough))
            text = read;
    }
    return text;
}

TEST(DonateScreenTest, ShowDonateOpensTheWindowWithAReadableCode)
{
    QProcess tessel;
    tessel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessel.start(QStringLiteral(TESSEL_BINARY), {QStringLiteral("--show"), QStringLiteral("donate")});
    ASSERT_TRUE(tessel.waitForStarted(5000));
    const std::optional<QString> text = readScreen(artifact(QStringLiteral("donate-show")), Donate::payload(50000));
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QStringLiteral("^Ủng hộ Darvik$")});
    xdotool.waitForFinished(5000);
    const QByteArray windows = xdotool.readAllStandardOutput().trimmed();
    tessel.terminate();
    if (!tessel.waitForFinished(3000))
        tessel.kill();
    ASSERT_TRUE(text.has_value()) << "no code on screen";
    EXPECT_EQ(*text, Donate::payload(50000));
    EXPECT_EQ(windows.count('\n'), 0) << "one window titled Ủng hộ Darvik: " << windows.constData();
    EXPECT_FALSE(windows.isEmpty());
}

TEST(DonateScreenTest, TheCodeOnScreenFollowsTheChosenAmount)
{
    DonateWindowController controller;
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    DonateView *view = controller.view();

    QTest::mouseClick(view->chips()->segment(2), Qt::LeftButton);
    std::optional<QString> text = readScreen(artifact(QStringLiteral("donate-200k")), Donate::payload(200000));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Donate::payload(200000));

    view->custom()->setFocus();
    QTest::keyClicks(view->custom(), QStringLiteral("150.000"));
    QTest::keyClick(view->custom(), Qt::Key_Return);
    ASSERT_EQ(view->amount(), 150000);
    text = readScreen(artifact(QStringLiteral("donate-150000")), Donate::payload(150000));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Donate::payload(150000));
}

} // namespace
