// SPDX-License-Identifier: GPL-3.0-or-later
// The long capture on a real X server: a window of tests/support/long_page shows a long
// document under the selection, the overlay turns the wheel through XTest and the stitched
// picture must equal the page's own rendering in every row, header and footer once and the
// scroll bar left out. A page with an animation ends with the sentence that says so. Run at
// scale 1 and, in a second test, under QT_SCALE_FACTOR=2.
#include "Wait.h"
#include "app/SessionPlatform.h"
#include "base/Preferences.h"
#include "overlay/LongCapture.h"
#include "overlay/OverlayController.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayWindow.h"
#include "platform/Platform.h"
#include "platform/ScreenInfo.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

struct Result {
    QImage picture;
    QString note;
};

class LongCaptureOnX11 : public testing::Test {
protected:
    QScreen *screen = QGuiApplication::primaryScreen();
    QTemporaryDir dir;
    QProcess page;
    std::unique_ptr<OverlayController> overlay;
    std::optional<Result> result;

    void TearDown() override
    {
        overlay.reset();
        page.kill();
        page.waitForFinished();
    }

    // The page at (100, 80), 600 x 450 points (bench/long/run.sh asks for another place and
    // length), and its whole rendering.
    QRect place = QRect(100, 80, 600, 450);
    QImage startPage(QStringList extra)
    {
        if (const QStringList v = qEnvironmentVariable("TESSEL_LONG_PAGE_PLACE").split(u','); v.size() == 4)
            place = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
        if (qEnvironmentVariableIsSet("TESSEL_LONG_PAGE_LENGTH"))
            extra << QStringLiteral("--length") << qEnvironmentVariable("TESSEL_LONG_PAGE_LENGTH");
        const QString reference = dir.filePath(QStringLiteral("page.png"));
        page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        page.start(QStringLiteral(LONG_PAGE),
                   QStringList{QStringLiteral("--place"),
                               QStringLiteral("%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()),
                               QStringLiteral("--render"), reference} +
                       extra);
        EXPECT_TRUE(waitFor([&] { return page.canReadLine() && page.readLine().startsWith("ready"); }, 10000));
        waitFor([] { return false; }, 200); // the first paint reaches the screen
        return QImage(reference).convertToFormat(QImage::Format_RGB32);
    }

    // Called while the capture runs, after each of its frames.
    std::function<void()> duringCapture;

    void capture()
    {
        std::optional<QList<Grab>> grabs;
        sessionPlatform().grab({ScreenInfo::from(screen)}, [&](QList<Grab> g) { grabs = std::move(g); });
        ASSERT_TRUE(waitFor([&] { return grabs.has_value(); }));
        ASSERT_FALSE(grabs->first().isNull());
        overlay = std::make_unique<OverlayController>(grabs->first(), screen, sessionPlatform(), Preferences::standard());
        overlay->onLongPicture = [this](const QImage &picture, const QString &, const QString &note) {
            result = Result{picture, note};
        };
        overlay->present();
        ASSERT_TRUE(waitFor([&] { return overlay->window()->windowHandle()->isExposed(); }));
        // The page's window, in overlay space (y up).
        const qreal height = screen->geometry().height();
        overlay->beginAnnotating(QRectF(place.x(), height - place.bottom() - 1, place.width(), place.height()));
        ASSERT_TRUE(overlay->session().annotating());
        overlay->perform(Command::of(Command::Kind::longCapture));
        ASSERT_TRUE(overlay->longCapture());
        if (duringCapture)
            QObject::connect(overlay->longCapture(), &LongCapture::progressed, duringCapture);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 20000));
        if (!duringCapture)
            EXPECT_TRUE(page.readAll().contains("scrolled")) << "the wheel reached the page";
    }
};

TEST_F(LongCaptureOnX11, StitchedPictureIsThePageRowForRow)
{
    const QImage want = startPage({});
    ASSERT_FALSE(want.isNull());
    capture();
    const QImage got = result->picture.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(result->note.isEmpty()) << result->note.toStdString();
    EXPECT_EQ(got.devicePixelRatio(), screen->devicePixelRatio());
    if (got.size() != want.size() || got != want) {
        got.save(QDir::temp().filePath(QStringLiteral("long-capture-got.png")));
        want.save(QDir::temp().filePath(QStringLiteral("long-capture-want.png")));
    }
    ASSERT_EQ(got.size(), want.size());
    for (int y = 0; y < want.height(); ++y)
        ASSERT_EQ(std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(want.width()) * 4), 0)
            << "row " << y << " of " << want.height();
}

TEST_F(LongCaptureOnX11, AnimatedPageEndsWithTheSentenceAndThePictureSoFar)
{
    startPage({QStringLiteral("--animate")});
    capture();
    EXPECT_FALSE(result->note.isEmpty());
    EXPECT_FALSE(result->picture.isNull());
    // Nothing fitted after the first frame: that frame is the picture.
    EXPECT_EQ(result->picture.size(), place.size() * screen->devicePixelRatio());
}

TEST_F(LongCaptureOnX11, WindowClosingMidwayEndsWithTheSentenceAndWhatWasStitched)
{
    startPage({});
    int frames = 0;
    duringCapture = [&] {
        if (++frames == 3) {
            page.kill();
            page.waitForFinished();
        }
    };
    capture();
    EXPECT_FALSE(result->note.isEmpty());
    EXPECT_GT(result->picture.height(), 450 * screen->devicePixelRatio());
}

} // namespace
