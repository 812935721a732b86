// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestPlatform.h"
#include "Wait.h"
#include "app/AppDelegate.h"
#include "base/Preferences.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>
#include "overlay/OverlayController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

struct FakeOverlay : CaptureOverlay {
    int *presented;
    int *dismissed;
    FakeOverlay(int *p, int *d) : presented(p), dismissed(d) {}
    void present() override { ++*presented; }
    void dismiss() override
    {
        ++*dismissed;
        // Counted first: the owner may let go of this overlay inside onClose, so no member is used
        // after the call.
        if (onClose)
            onClose();
    }
};

class CaptureFlowTest : public testing::Test {
protected:
    TestPlatform platform;
    AppDelegate app{CommandLine{}, platform};
    std::atomic<int> grabs{0};
    int fallbacks = 0, alerts = 0, presented = 0, dismissed = 0, made = 0;
    // Starts with no permits, so with blockGrab set a grab stays in acquire() until the test
    // releases it, which holds the app in its grabbing state.
    QSemaphore releaseGrab{0};
    bool blockGrab = false;
    QImage shot = QImage(8, 8, QImage::Format_RGB32);

    void SetUp() override
    {
        shot.fill(Qt::white);
        platform.grabOne = [this](const ScreenInfo &) {
            ++grabs;
            if (blockGrab)
                releaseGrab.acquire();
            // Reads shot at the time of the grab, so a test can swap the picture after SetUp; a
            // null QImage makes this grab a failed one, and the fallback below gives nothing
            // either.
            return Grab(shot);
        };
        platform.fallbackOne = [this](const ScreenInfo &) {
            ++fallbacks;
            return Grab();
        };
        CaptureBackend b;
        b.explainPermission = [this] { ++alerts; };
        b.makeOverlay = [this](const Grab &, QScreen *) -> std::unique_ptr<CaptureOverlay> {
            ++made;
            return std::make_unique<FakeOverlay>(&presented, &dismissed);
        };
        app.setCaptureBackend(b);
    }
};

TEST_F(CaptureFlowTest, ASecondTriggerWhileGrabbingIsDropped)
{
    blockGrab = true;
    app.startCapture();
    EXPECT_TRUE(app.isCapturing());
    app.startCapture();
    // One permit is enough: the dropped trigger never reaches grabOne, so grabs stays 1.
    releaseGrab.release();
    ASSERT_TRUE(waitFor([&] { return presented == 1; }, 3000));
    EXPECT_EQ(grabs, 1);
    EXPECT_FALSE(app.isCapturing());
    EXPECT_NE(app.currentOverlay(), nullptr);
}

TEST_F(CaptureFlowTest, ATriggerWhileAnOverlayIsOpenDismissesItAndRetriesWithTheNewCallback)
{
    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return presented == 1; }, 3000));

    CaptureOverlay *handed = nullptr;
    QElapsedTimer sinceTrigger;
    sinceTrigger.start();
    app.startCapture([&](CaptureOverlay *o) { handed = o; });
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(app.currentOverlay(), nullptr); // gone at once
    ASSERT_TRUE(waitFor([&] { return handed != nullptr; }, 3000));
    // The clock started before the trigger and polling only adds time, so 140 leaves 10 ms of
    // slack under the 150 ms wait.
    EXPECT_GE(sinceTrigger.elapsed(), 140); // the retry waits about 0.15 s
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(handed, app.currentOverlay());
}

TEST_F(CaptureFlowTest, ClosingTheOverlayReturnsToIdle)
{
    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return presented == 1; }, 3000));
    app.currentOverlay()->dismiss();
    EXPECT_EQ(app.currentOverlay(), nullptr);
    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return presented == 2; }, 3000));
    EXPECT_EQ(dismissed, 1);
}

TEST_F(CaptureFlowTest, BothGrabsFailingShowsTheAlertOnceAndNoOverlay)
{
    shot = QImage();
    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return alerts == 1; }, 3000));
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(app.isCapturing());
}

TEST_F(CaptureFlowTest, TheTermsNoticeWaitsUntilTheOverlayHasClosed)
{
    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return presented == 1; }, 3000));
    app.showLegalNotice();
    EXPECT_EQ(app.legalNotice(), nullptr);
    app.currentOverlay()->dismiss();
    ASSERT_TRUE(waitFor([&] { return app.legalNotice() != nullptr; }, 3000));
}

// Where the overlay stepped aside for a long capture, the capture command (the shortcut,
// the tray, tessel --capture) is the way to end it: it ends with its picture, and no new
// capture starts.
TEST_F(CaptureFlowTest, ATriggerWhileALongCaptureRunsEndsItWithItsPicture)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // The grab is in device pixels: a 1920x1080 screen at ratio 2 needs a 3840x2160 image.
    shot = QImage(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    std::optional<QImage> picture;
    OverlayController *controller = nullptr;
    CaptureBackend b;
    b.makeOverlay = [&](const Grab &grab, QScreen *on) -> std::unique_ptr<CaptureOverlay> {
        ++made;
        // Hides the fixture's counter of the same name from here on, so the count above has to
        // come first.
        auto made = std::make_unique<OverlayController>(grab, on, platform, Preferences::standard());
        made->onLongPicture = [&](const QImage &p, const QString &, const QString &) { picture = p; };
        // Borrowed: the app owns the overlay once it is returned, so the pointer is not used after
        // the trigger that ends the capture.
        controller = made.get();
        return made;
    };
    app.setCaptureBackend(b);
    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return controller != nullptr; }, 3000));
    controller->beginAnnotating(QRectF(10, 10, 200, 120));
    controller->perform(Command::of(Command::Kind::longCapture));
    ASSERT_TRUE(controller->longCapture());
    const int before = grabs;
    ASSERT_TRUE(waitFor([&] { return grabs >= before + 3; }, 5000)) << "the long capture grabs";

    app.startCapture();
    ASSERT_TRUE(waitFor([&] { return picture.has_value(); }, 3000));
    // Every frame is the same flat colour, so the picture keeps the selection's size, 400x240 at
    // ratio 2.
    EXPECT_EQ(picture->size(), QSize(200, 120) * screen->devicePixelRatio());
    // The condition is never true, so this runs for the full 300 ms, twice the 0.15 s retry delay:
    // a new capture would have shown up in made by then.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(made, 1) << "no new capture";
    EXPECT_EQ(app.currentOverlay(), nullptr);
}

// A long picture that could not be saved: the message says why in the interface's language,
// as the overlay's note does (not the system's English text), then why the capture ended.
TEST_F(CaptureFlowTest, ALongPictureNotSavedSaysWhyInTheInterfacesLanguage)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), link));
    Preferences::standard().setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(link + QStringLiteral("/Annotated")));
    QImage picture(40, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    app.openLongPicture(picture, QStringLiteral("Ảnh chụp cuộn"), QStringLiteral("Cửa sổ đang chụp đã đóng."));
    // The preferences are shared by the whole process; cleared before the assertions below, so a
    // failure there cannot leave the dead folder to later tests.
    Preferences::standard().remove(PrefKey::outputDir);
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("longCaptureNote"))
            box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    // The message shortens the home folder to ~: /home/u/t/Pictures reads ~/t/Pictures, while a
    // path outside it stays whole. The slash in the prefix keeps /home/u2 from matching /home/u.
    const QString shownLink = link.startsWith(QDir::homePath() + QLatin1Char('/'))
                                  ? QLatin1Char('~') + link.mid(QDir::homePath().size())
                                  : link;
    EXPECT_EQ(box->text().toStdString(),
              QStringLiteral("Ảnh dài đã ở clipboard nhưng chưa lưu được: %1 là liên kết tới %2, nơi không tồn tại.\n\n"
                             "Cửa sổ đang chụp đã đóng.")
                  .arg(shownLink, QString(shownLink).replace(QLatin1String("Pictures"), QLatin1String("gone")))
                  .toStdString());
    delete box;
}

} // namespace
