// SPDX-License-Identifier: GPL-3.0-or-later
// The capture chain of the delegate with fake grabbers: primary grab, then the fallback, then
// the permission alert. The one-capture-at-a-time rules are in tests/app/capture_flow_test.cpp.
#include "TestPlatform.h"
#include "Wait.h"
#include "app/AppDelegate.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs one capture of the delegate through fakes and checks which stages ran and which image
// reached the overlay. SetUp gives the fake grabbers to the platform, and the fake alert and
// overlay maker to the delegate; they leave their counts and overlays in the fixture. The test
// picks which grabbers yield an image, waits for the capture to end and compares those records
// with its row.
QImage solid(QColor color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class FakeOverlay : public CaptureOverlay {
public:
    explicit FakeOverlay(QImage shot) : image(std::move(shot)) {}
    void present() override { ++presented; }
    void dismiss() override
    {
        if (onClose)
            onClose();
    }
    QImage image;
    int presented = 0;
};

// A delegate whose grabbers and alert are fakes that count their calls.
class CaptureChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform.grabOne = [this](const ScreenInfo &) {
            ++grabs;
            // Read when the grab runs, so a test may choose the images after SetUp; one left unset
            // is a null image and stands for a failed grab.
            return Grab(grabGives);
        };
        platform.fallbackOne = [this](const ScreenInfo &) {
            ++fallbacks;
            return Grab(fallbackGives);
        };
        CaptureBackend backend;
        backend.explainPermission = [this] {
            ++alerts;
            capturingDuringAlert = appDelegate.isCapturing();
        };
        backend.makeOverlay = [this](const Grab &shot, QScreen *screen) {
            EXPECT_NE(screen, nullptr);
            auto overlay = std::make_unique<FakeOverlay>(shot.image);
            // Ownership leaves with the return below, so this raw pointer is good only while the
            // overlay lives.
            overlays.push_back(overlay.get());
            return overlay;
        };
        appDelegate.setCaptureBackend(backend);
    }

    void captureAndWait(AppDelegate::OverlayCallback then = {})
    {
        appDelegate.startCapture(std::move(then));
        waitFor([this] { return !appDelegate.isCapturing(); });
    }

    TestPlatform platform;
    // Declared after platform, which its initialiser uses: members are built in declaration order.
    AppDelegate appDelegate{CommandLine{}, platform};
    QImage grabGives;
    QImage fallbackGives;
    // Atomic, so the fakes can count from a thread other than the test's.
    std::atomic<int> grabs{0};
    std::atomic<int> fallbacks{0};
    int alerts = 0;
    // Starts true, so only an alert that ran and found the capture ended can make it false.
    bool capturingDuringAlert = true;
    std::vector<FakeOverlay *> overlays;
};

struct ChainCase {
    const char *name;
    bool grabWorks;
    bool fallbackWorks;
    int fallbacks;
    int alerts;
    QRgb shown; // 0 when no overlay
};

class CaptureChainPaths : public CaptureChainTest, public testing::WithParamInterface<ChainCase> {};

TEST_P(CaptureChainPaths, PrimaryThenFallbackThenAlert)
{
    const ChainCase &c = GetParam();
    if (c.grabWorks)
        grabGives = solid(Qt::red);
    if (c.fallbackWorks)
        fallbackGives = solid(Qt::blue);
    CaptureOverlay *handed = nullptr;
    int callbacks = 0;
    captureAndWait([&](CaptureOverlay *o) {
        handed = o;
        ++callbacks;
    });

    EXPECT_FALSE(appDelegate.isCapturing());
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(fallbacks, c.fallbacks);
    EXPECT_EQ(alerts, c.alerts);
    // qRgb sets alpha to 255, so even black would be nonzero and 0 is free to mean no overlay.
    if (c.shown) {
        ASSERT_EQ(overlays.size(), 1u);
        EXPECT_EQ(overlays[0]->image.pixel(0, 0), c.shown);
        EXPECT_EQ(overlays[0]->presented, 1);
        EXPECT_EQ(appDelegate.currentOverlay(), overlays[0]);
        EXPECT_EQ(handed, overlays[0]);
        EXPECT_EQ(callbacks, 1);
    } else {
        EXPECT_TRUE(overlays.empty());
        EXPECT_EQ(appDelegate.currentOverlay(), nullptr);
        EXPECT_EQ(callbacks, 0);
        // The alert comes after the capture has ended, so a new trigger works at once.
        EXPECT_FALSE(capturingDuringAlert);
    }
}

// In fallback_image the primary grabber gives a null image, so grabs and fallbacks both reach 1,
// no alert is counted and the overlay's pixel is blue.
INSTANTIATE_TEST_SUITE_P(Chain, CaptureChainPaths,
                         testing::Values(ChainCase{"primary_image", true, true, 0, 0, qRgb(255, 0, 0)},
                                         ChainCase{"fallback_image", false, true, 1, 0, qRgb(0, 0, 255)},
                                         ChainCase{"neither", false, false, 1, 1, 0}),
                         [](const testing::TestParamInfo<ChainCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
