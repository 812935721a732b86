// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server with real input (xdotool): a page on the root window, a
// selection, D, the result panel, Ctrl+Return to copy; another program then reads the
// clipboard. A QR code comes back exactly; Esc while reading cancels and closes.
#include "OcrCorpus.h"
#include "Wait.h"
#include "XRoot.h"

#include "base/Log.h"
#include "base/Preferences.h"
#include "windows/Donate.h"
#include "windows/Legal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString run(const QString &program, const QStringList &args, int timeoutMs = 20'000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

int logCount(const QString &text)
{
    QFile log(appLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(log.readAll()).count(text));
}

bool overlayVisible()
{
    return !run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "^tessel$"}).trimmed().isEmpty();
}

void xdotool(const QStringList &args)
{
    run(QStringLiteral("xdotool"), args);
    QThread::msleep(150);
}

class ReadTextE2E : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OcrCorpus::loadFonts());
        // The terms notice would open over the overlay and take the keyboard.
        Preferences(Preferences::standard().filePath()).setString(PrefKey::legalSeenVersion, QLatin1String(Legal::termsVersion));
        // The log is kept across the cases of this run: this start's ready line is a new one.
        const int ready = logCount("ready, screen recording granted=");
        tessel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tessel.start(QStringLiteral(TESSEL_BINARY), {});
        ASSERT_TRUE(tessel.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return logCount("ready, screen recording granted=") > ready; }, 20'000, 20))
            << "no ready line";
    }
    void TearDown() override
    {
        tessel.terminate();
        EXPECT_TRUE(tessel.waitForFinished(10'000));
        EXPECT_EQ(tessel.exitCode(), 0);
    }

    // Captures, drags out `selection` (screen pixels), presses D.
    void selectAndRead(const QRect &selection)
    {
        const int before = logCount("overlay on screen after ");
        run(QStringLiteral(TESSEL_BINARY), {"--capture"});
        ASSERT_TRUE(waitFor([&] { return logCount("overlay on screen after ") > before; }, 10'000, 20));
        ASSERT_TRUE(waitFor(overlayVisible, 10'000, 20));
        xdotool({"mousemove", QString::number(selection.left()), QString::number(selection.top()), "mousedown", "1",
                 "mousemove", QString::number(selection.center().x()), QString::number(selection.center().y()),
                 "mousemove", QString::number(selection.right()), QString::number(selection.bottom()), "mouseup",
                 "1"});
        xdotool({"key", "d"});
    }

    // Ctrl+Return until the panel has taken it and the overlay is gone; before the panel
    // shows, the chord means nothing to the overlay.
    QString copyFromPanel()
    {
        const bool closed = waitFor(
            [] {
                xdotool({"key", "ctrl+Return"});
                return !overlayVisible();
            },
            60'000, 20);
        EXPECT_TRUE(closed) << "the overlay did not close after copying";
        return run(QStringLiteral("xclip"), {"-selection", "clipboard", "-o"});
    }

    QProcess tessel;
};

TEST_F(ReadTextE2E, TextOnScreenComesBackOnTheClipboard)
{
    QImage root(1440, 900, QImage::Format_RGB32);
    root.fill(QColor(0xf4, 0xf4, 0xf4));
    const OcrCorpus::Page vi = OcrCorpus::pages({14}, {1}).first();
    QPainter p(&root);
    p.drawImage(200, 150, vi.image);
    p.end();
    ASSERT_TRUE(XRoot::paint(root));
    selectAndRead(QRect(QPoint(190, 140), vi.image.size() + QSize(20, 20)));
    const QString copied = copyFromPanel();
    const double cer = OcrCorpus::characterErrorRate(vi.expected, copied);
    std::printf("copied from the panel (error rate %.2f %%):\n%s\n", 100 * cer, qPrintable(copied));
    EXPECT_LE(cer, 0.02);
}

TEST_F(ReadTextE2E, QrCodeOnScreenComesBackExactly)
{
    const QString content = QStringLiteral("https://example.com/tessel?q=%C4%91%E1%BB%8Dc&n=42");
    QImage root(1440, 900, QImage::Format_RGB32);
    root.fill(Qt::white);
    QPainter p(&root);
    p.drawImage(500, 300, Donate::renderQr(Donate::encodeQr(content.toUtf8()), 180));
    p.end();
    ASSERT_TRUE(XRoot::paint(root));
    selectAndRead(QRect(480, 280, 220, 220));
    EXPECT_EQ(copyFromPanel(), content);
}

TEST_F(ReadTextE2E, EscWhileReadingCancelsAndClosesAndTheNextCaptureWorks)
{
    ASSERT_TRUE(XRoot::paint(OcrCorpus::denseScreen().image));
    selectAndRead(QRect(20, 20, 1400, 860));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([] { return !overlayVisible(); }, 10'000, 20)) << "Esc did not close the overlay";
    EXPECT_FALSE(tessel.waitForFinished(200)) << "the program ended";
    const int before = logCount("overlay on screen after ");
    run(QStringLiteral(TESSEL_BINARY), {"--capture"});
    EXPECT_TRUE(waitFor([&] { return logCount("overlay on screen after ") > before; }, 10'000, 20));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([] { return !overlayVisible(); }, 10'000, 20));
}

} // namespace
