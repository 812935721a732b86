// SPDX-License-Identifier: GPL-3.0-or-later
// The frozen screen reaches the display before the overlay has painted anything: the window
// takes the grab's server-side pixmap as its background, which the X server paints on map.
// Runs under Xvfb at 1440x900, also at QT_SCALE_FACTOR=2.
#include "app/SessionPlatform.h"
#include "XRoot.h"

#include "platform/x11/ScreenGrab.h"
#include "platform/ScreenInfo.h"
#include "overlay/OverlayController.h"
#include "base/Preferences.h"
#include "overlay/OverlayWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class OverlayBackgroundTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScreenGrab::setSharedMemoryAllowed(true);
        ScreenGrab::setCompositeAllowed(true);
        ScreenGrab::forgetDisplays();
        screen = QGuiApplication::primaryScreen();
        info = ScreenInfo::from(screen);
        frozen = XRoot::noise(info.nativeGeometry.size(), 1);
        live = XRoot::noise(info.nativeGeometry.size(), 2);
        ASSERT_TRUE(XRoot::paint(frozen));
    }
    void TearDown() override
    {
        ScreenGrab::setSharedMemoryAllowed(true);
        ScreenGrab::setCompositeAllowed(true);
    }

    QScreen *screen = nullptr;
    ScreenInfo info;
    QImage frozen;
    QImage live;
};

// The event loop never runs between present() and the read-back, so nothing of ours has
// been painted: what the screen shows is the window's background.
TEST_F(OverlayBackgroundTest, TheScreenShowsTheFrozenImageBeforeTheFirstPaint)
{
    const Grab shot = ScreenGrab::capture(info);
    ASSERT_FALSE(shot.isNull());
    ASSERT_NE(shot.serverPixmap, 0u);
    ASSERT_TRUE(XRoot::paint(live)); // the screen moves on after the grab

    OverlayController overlay(shot, screen, sessionPlatform(), Preferences::standard());
    overlay.present();
    QPoint first;
    EXPECT_EQ(XRoot::differingPixels(XRoot::import(), frozen, &first), 0)
        << "first at " << first.x() << "," << first.y();
    overlay.dismiss();
}

struct Unshared {
    const char *name;
    bool sharedMemory;
    bool copyPixels;
};

class OverlayBackgroundUnsharedTest : public OverlayBackgroundTest,
                                      public testing::WithParamInterface<Unshared> {};

// Without the server's copy the window keeps the default background (none): the live
// screen stays visible until the first paint. The case shows that the test above can fail.
TEST_P(OverlayBackgroundUnsharedTest, OnlyTheGrabsOwnPixelsHaveAServerCopy)
{
    ScreenGrab::setSharedMemoryAllowed(GetParam().sharedMemory);
    ScreenGrab::forgetDisplays();
    Grab shot = ScreenGrab::capture(info);
    ASSERT_FALSE(shot.isNull());
    if (GetParam().copyPixels)
        shot = Grab(shot.image.copy());
    EXPECT_EQ(shot.serverPixmap, 0u);
    ASSERT_TRUE(XRoot::paint(live));

    OverlayController overlay(shot, screen, sessionPlatform(), Preferences::standard());
    overlay.present();
    EXPECT_EQ(XRoot::differingPixels(XRoot::import(), live), 0);
    overlay.dismiss();
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayBackgroundUnsharedTest,
                         testing::Values(Unshared{"plainGetImage", false, false},
                                         Unshared{"copiedPixels", true, true}),
                         [](const testing::TestParamInfo<Unshared> &i) { return std::string(i.param.name); });

// The pixmap lives in the grab's segment: while any copy of the image is held, no later grab
// may reuse that segment (the window's background would change under it).
TEST_F(OverlayBackgroundTest, TheServerCopyIsHeldWithTheLastImage)
{
    Grab shot = ScreenGrab::capture(info);
    const quint32 pixmap = shot.serverPixmap;
    ASSERT_NE(pixmap, 0u);
    QImage sharing = shot.image;
    shot = Grab();
    const Grab second = ScreenGrab::capture(info);
    ASSERT_NE(second.serverPixmap, 0u);
    EXPECT_NE(second.serverPixmap, pixmap) << "a copy sharing the pixels still holds the segment";
    sharing = QImage();
    EXPECT_EQ(ScreenGrab::capture(info).serverPixmap, pixmap) << "the segment is back in the cache";
}

} // namespace
