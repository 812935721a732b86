// SPDX-License-Identifier: GPL-3.0-or-later
// The long capture following the user's scrolling (no scroller: Wayland), against grabs of a
// synthetic page whose scroll position the test moves: how it ends — the page standing
// still, the page never moving, a stop, a grab too slow to follow this region — and that
// nothing is grabbed while it is paused. Times are shortened; nothing here asserts a time.
#include "TestPlatform.h"
#include "Wait.h"

#include "overlay/LongCapture.h"

#include <QImage>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

namespace {

constexpr int viewWidth = 120;

QImage noisePage(int rows)
{
    QImage doc(viewWidth, rows, QImage::Format_RGB32);
    std::mt19937 rng(7);
    for (int y = 0; y < rows; ++y) {
        auto *line = reinterpret_cast<QRgb *>(doc.scanLine(y));
        for (int x = 0; x < viewWidth; ++x)
            line[x] = qRgb(rng() & 0xff, rng() & 0xff, rng() & 0xff);
    }
    return doc;
}

class FollowingCapture : public testing::Test {
protected:
    const QImage doc = noisePage(900);
    int viewHeight = 150;
    std::atomic<int> scroll{0};
    std::atomic<int> grabs{0};
    std::atomic<int> grabDelayMs{0};
    TestPlatform platform;
    LongCapture::Options options;
    std::unique_ptr<LongCapture> capture;
    struct Ended {
        QImage picture;
        QString note;
    };
    std::optional<Ended> ended;

    void SetUp() override
    {
        options.followIntervalMs = 5;
        options.followIdleMs = 300;
        options.followStartMs = 600;
        platform.grabOne = [this](const ScreenInfo &) {
            ++grabs;
            if (grabDelayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(grabDelayMs.load()));
            return Grab(doc.copy(0, scroll, viewWidth, viewHeight));
        };
    }

    void TearDown() override
    {
        // A grab under way on the thread pool reads this fixture.
        capture.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void start()
    {
        ScreenInfo screen;
        screen.name = QStringLiteral("test");
        screen.geometry = screen.nativeGeometry = QRect(0, 0, viewWidth, viewHeight);
        capture = std::make_unique<LongCapture>(platform, screen, QRect(0, 0, viewWidth, viewHeight), nullptr, options);
        QObject::connect(capture.get(), &LongCapture::finished, [this](const QImage &picture, const QString &note) {
            ended = Ended{picture, note};
        });
        capture->start(0);
    }

    // The document's rows [0, rows).
    void expectDocumentRows(const QImage &picture, int rows)
    {
        ASSERT_EQ(picture.size(), QSize(viewWidth, rows));
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(std::memcmp(picture.constScanLine(y), doc.constScanLine(y), viewWidth * 4), 0) << "row " << y;
    }

    // The user scrolls `step` rows each `everyMs` until `last`.
    void scrollTo(int last, int step, int everyMs)
    {
        while (scroll < last) {
            waitFor([] { return false; }, everyMs);
            scroll = std::min(last, scroll + step);
        }
    }
};

TEST_F(FollowingCapture, EndsOnceThePageStandsStillWithEveryRowScrolledPast)
{
    start();
    waitFor([&] { return grabs >= 4; });
    scrollTo(600, 40, 30);
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, 5000));
    EXPECT_TRUE(ended->note.isEmpty()) << ended->note.toStdString();
    expectDocumentRows(ended->picture, 600 + viewHeight);
}

TEST_F(FollowingCapture, APageThatNeverMovesEndsWithTheSentenceAndOneScreen)
{
    start();
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, 5000));
    EXPECT_FALSE(ended->note.isEmpty());
    expectDocumentRows(ended->picture, viewHeight);
}

TEST_F(FollowingCapture, StopEndsWithWhatWasStitched)
{
    start();
    waitFor([&] { return grabs >= 4; });
    scrollTo(200, 40, 30);
    waitFor([] { return false; }, 100);
    capture->stop();
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, 1000));
    EXPECT_TRUE(ended->note.isEmpty());
    expectDocumentRows(ended->picture, 200 + viewHeight);
}

// Scrolled past everything the last frame showed: nothing fits any more, and the capture
// ends with a sentence and the picture so far rather than a guess.
TEST_F(FollowingCapture, APageScrolledTooFarInOneGoEndsWithTheSentenceAndThePictureSoFar)
{
    start();
    waitFor([&] { return grabs >= 4; });
    scrollTo(80, 40, 30);
    waitFor([] { return false; }, 100);
    scroll = 80 + viewHeight + 20;
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, 5000));
    EXPECT_FALSE(ended->note.isEmpty());
    expectDocumentRows(ended->picture, 80 + viewHeight);
}

TEST_F(FollowingCapture, NothingIsGrabbedWhilePaused)
{
    start();
    waitFor([&] { return grabs >= 4; });
    capture->setPaused(true);
    waitFor([] { return false; }, 50); // a grab under way comes back
    const int before = grabs;
    waitFor([] { return false; }, 700); // longer than the stand-still end
    EXPECT_EQ(grabs, before);
    EXPECT_FALSE(ended.has_value());
    capture->setPaused(false);
    scrollTo(120, 40, 30);
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, 5000));
    expectDocumentRows(ended->picture, 120 + viewHeight);
}

// Each row: how long a grab takes, the region's height, and whether the capture goes on.
struct SpeedCase {
    const char *name;
    int grabMs;
    int height;
    bool follows;
};

class GrabSpeed : public FollowingCapture, public testing::WithParamInterface<SpeedCase> {};

TEST_P(GrabSpeed, TooSlowForTheRegionEndsAtOnceSayingSoWithNoPicture)
{
    const SpeedCase &c = GetParam();
    viewHeight = c.height;
    grabDelayMs = c.grabMs;
    options.followIntervalMs = 60;
    options.followStartMs = 60000;
    start();
    waitFor([&] { return ended.has_value() || grabs >= 6; }, 5000);
    if (c.follows) {
        EXPECT_FALSE(ended.has_value()) << ended->note.toStdString();
        return;
    }
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->picture.isNull()) << "no picture of a page that could not be followed";
    EXPECT_TRUE(ended->note.contains(QString::number(c.height))) << ended->note.toStdString();
}

// (height - 32) rows may pass in (grab + 60) ms; 600 rows a second are needed.
INSTANTIATE_TEST_SUITE_P(Rows, GrabSpeed,
                         testing::Values(SpeedCase{"fastGrabTallRegion", 0, 150, true},
                                         SpeedCase{"slowGrabTallRegion", 120, 400, true},
                                         SpeedCase{"slowGrabShortRegion", 120, 120, false},
                                         SpeedCase{"verySlowGrab", 300, 150, false}),
                         [](const testing::TestParamInfo<SpeedCase> &i) { return std::string(i.param.name); });

} // namespace
