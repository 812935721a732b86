// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 grab against a real (virtual) X server: exact pixels, scaling, the segment cache,
// the plain path and a missing server. Runs under Xvfb at 1440x900, also with QT_SCALE_FACTOR=2.
#include "Wait.h"
#include "XRoot.h"

#include "app/AppDelegate.h"
#include "base/Log.h"
#include "platform/FallbackGrab.h"
#include "platform/x11/ScreenGrab.h"
#include "platform/x11/X11Platform.h"
#include "shortcut/HotKeyGrabber.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Paints known noise on the root window of an X server and checks that the grabs return it pixel
// for pixel. ScreenGrab's switches, cache and counters are shared by the whole process, so the
// fixture resets the first two before each test, and counters are compared as differences from an
// earlier reading. GrabPaths repeats its checks with one way of grabbing at a time; later tests go
// through the fallback tool, X11Platform and AppDelegate. Failures are looked up in the log, whose
// text is empty here when the file cannot be opened.
QString logText()
{
    QFile file(appLogPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Points DISPLAY somewhere else for one test and empties the grab cache on both ends.
class DisplayOverride {
public:
    explicit DisplayOverride(const QString &display) : saved_(qgetenv("DISPLAY"))
    {
        // The variable changes before the cache is emptied, so that the next connection goes to
        // the new display. Qt's own connection, opened earlier, stays where it was.
        qputenv("DISPLAY", display.toLocal8Bit());
        ScreenGrab::forgetDisplays();
    }
    ~DisplayOverride()
    {
        qputenv("DISPLAY", saved_);
        ScreenGrab::forgetDisplays();
    }

private:
    QByteArray saved_;
};

class ScreenGrabTest : public testing::Test {
protected:
    // The order matters: the pattern takes its size from the screen, in device pixels rather than
    // points, and the pointer is placed on that same screen. Emptying the cache makes each test
    // begin without a connection, which the tests that count connections rely on.
    void SetUp() override
    {
        ScreenGrab::setSharedMemoryAllowed(true);
        ScreenGrab::setCompositeAllowed(true);
        ScreenGrab::forgetDisplays();
        screen = ScreenInfo::from(QGuiApplication::primaryScreen());
        pattern = XRoot::noise(screen.nativeGeometry.size(), 1);
        ASSERT_TRUE(XRoot::paint(pattern));
        // The pointer sits on the screen, so a grab that took the cursor would differ.
        ASSERT_TRUE(XRoot::warpPointer(screen.nativeGeometry.center()));
    }
    void TearDown() override
    {
        // GrabPaths turns these switches off, and they would otherwise stay off for code that runs
        // after the test.
        ScreenGrab::setSharedMemoryAllowed(true);
        ScreenGrab::setCompositeAllowed(true);
    }

    ScreenInfo screen;
    QImage pattern;
};

// The three ways of the grab, each switched on alone.
struct PathCase {
    const char *name;
    bool sharedMemory;
    bool composite;
    // A pointer to member, so that one test body can read the counter belonging to its own way.
    int ScreenGrab::Counters::*counter;
    const char *failure; // the log line's error text for a rectangle past the root window
};

class GrabPaths : public ScreenGrabTest, public testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it turns both switches on; run afterwards, it would
        // undo the choice of the case.
        ScreenGrabTest::SetUp();
        ScreenGrab::setSharedMemoryAllowed(GetParam().sharedMemory);
        ScreenGrab::setCompositeAllowed(GetParam().composite);
    }
};

// Counts the pixels whose top byte is not 0xff: 0xff102030 passes, 0x00102030 is counted. The
// image must have 32 bits per pixel. A null image gives 0, so the caller has to rule that out
// first.
qint64 notOpaque(const QImage &image)
{
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] >> 24) != 0xff;
    }
    return count;
}

TEST_P(GrabPaths, GrabIsTheRootWindowPixelForPixel)
{
    const ScreenGrab::Counters before = ScreenGrab::counters();
    const QImage shot = ScreenGrab::capture(screen).image;
    ASSERT_FALSE(shot.isNull());
    // Member access binds tighter than the pointer-to-member operator, so GetParam().counter is
    // evaluated first and then applied to the counters.
    EXPECT_EQ(ScreenGrab::counters().*GetParam().counter - before.*GetParam().counter, 1);
    EXPECT_EQ(shot.size(), screen.nativeGeometry.size());
    QPoint at;
    EXPECT_EQ(XRoot::differingPixels(shot, pattern, &at), 0) << "first at " << at.x() << "," << at.y();
    EXPECT_EQ(XRoot::differingPixels(shot, XRoot::import()), 0);
    EXPECT_EQ(shot.devicePixelRatio(), screen.devicePixelRatio);
    EXPECT_EQ(shot.deviceIndependentSize(), QSizeF(screen.geometry.size()));
    // Format_RGB32 promises 0xff in the fourth byte; painted onto an image with alpha, a
    // pixel without it would turn transparent.
    EXPECT_EQ(notOpaque(shot), 0);
}

TEST_P(GrabPaths, AFailedCaptureIsLoggedEmptiesTheCacheAndTheNextOneConnectsAgain)
{
    // A good grab first, so that a connection is open. The one new connection counted at the end
    // then shows that the failure dropped it.
    ASSERT_FALSE(ScreenGrab::capture(screen).image.isNull());
    ScreenInfo outside = screen;
    outside.nativeGeometry = QRect(0, 0, 5000, 5000); // larger than the root window
    const ScreenGrab::Counters before = ScreenGrab::counters();
    EXPECT_TRUE(ScreenGrab::capture(outside).image.isNull());
    const QString line =
        QStringLiteral("screen grab failed: ") + QLatin1String(GetParam().failure);
    EXPECT_TRUE(logText().contains(line)) << logText().toStdString();
    EXPECT_EQ(ScreenGrab::counters().clears - before.clears, 1);

    EXPECT_EQ(XRoot::differingPixels(ScreenGrab::capture(screen).image, pattern), 0);
    EXPECT_EQ(ScreenGrab::counters().connections - before.connections, 1);
}

// The composite way needs both switches. With shared memory off the grab counts as plain even
// though composite is still allowed, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Paths, GrabPaths,
    testing::Values(PathCase{"composite", true, true, &ScreenGrab::Counters::compositeGrabs,
                             "the screen reaches past the root window"},
                    PathCase{"shm_get_image", true, false, &ScreenGrab::Counters::sharedGrabs,
                             "X BadMatch in ShmGetImage"},
                    PathCase{"plain_get_image", false, true, &ScreenGrab::Counters::plainGrabs,
                             "X BadMatch in GetImage"}),
    [](const testing::TestParamInfo<PathCase> &i) { return std::string(i.param.name); });

TEST_F(ScreenGrabTest, ScaledScreenGivesItsPointsTimesTheRatio)
{
    // The sizes below hold only for a factor of 2: 1440x900 device pixels make 720x450 points.
    if (qgetenv("QT_SCALE_FACTOR") != "2")
        GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2";
    EXPECT_EQ(screen.geometry.size(), QSize(720, 450));
    EXPECT_EQ(screen.nativeGeometry, QRect(0, 0, 1440, 900));
    const QImage shot = ScreenGrab::capture(screen).image;
    EXPECT_EQ(shot.size(), QSize(1440, 900));
    EXPECT_EQ(shot.deviceIndependentSize(), QSizeF(720, 450));
    EXPECT_EQ(shot.devicePixelRatio(), 2.0);
    EXPECT_EQ(XRoot::differingPixels(shot, pattern), 0);
}

TEST_F(ScreenGrabTest, WarmUpLeavesOneSegmentPerScreenAndCapturesReuseIt)
{
    const ScreenGrab::Counters before = ScreenGrab::counters();
    ScreenGrab::warmUp();
    // The warm-up runs on the global thread pool; without this wait the counters could be read
    // before it has finished.
    QThreadPool::globalInstance()->waitForDone();
    const ScreenGrab::Counters warm = ScreenGrab::counters();
    EXPECT_EQ(warm.connections - before.connections, 1);
    EXPECT_EQ(warm.segments - before.segments, int(QGuiApplication::screens().size()));

    // Each image is a temporary that is gone by the next round, so its segment is free again. That
    // is why the segment count must not grow here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(XRoot::differingPixels(ScreenGrab::capture(screen).image, pattern), 0);
    const ScreenGrab::Counters after = ScreenGrab::counters();
    EXPECT_EQ(after.segments, warm.segments);
    EXPECT_EQ(after.connections, warm.connections);
    EXPECT_EQ(after.compositeGrabs - warm.compositeGrabs, 3);
}

TEST_F(ScreenGrabTest, AnImageStillHeldNeverChangesUnderItsHolder)
{
    // This image stays alive across the second grab. If its segment were used again, it would show
    // the second pattern.
    const QImage first = ScreenGrab::capture(screen).image;
    const QImage other = XRoot::noise(screen.nativeGeometry.size(), 2);
    ASSERT_TRUE(XRoot::paint(other));
    const QImage second = ScreenGrab::capture(screen).image;
    // constBits reads the address without detaching; bits could copy the data and make the
    // addresses differ for the wrong reason.
    EXPECT_NE(first.constBits(), second.constBits());
    EXPECT_EQ(XRoot::differingPixels(first, pattern), 0);
    EXPECT_EQ(XRoot::differingPixels(second, other), 0);
}

TEST_F(ScreenGrabTest, PlainPathOnAServerWithoutSharedMemory)
{
    const QString bare =
        XRoot::startServer({"-noreset", "-extension", "MIT-SHM", "-screen", "0", "640x480x24"});
    ASSERT_FALSE(bare.isEmpty());
    // Declared before the DISPLAY override, so it is destroyed after it: the cache is emptied
    // first and the server stopped last, also when an assertion leaves the test early.
    struct Stop {
        QString d;
        ~Stop() { XRoot::stopServer(d); }
    } stop{bare};
    const QImage there = XRoot::noise(QSize(640, 480), 3);
    ASSERT_TRUE(XRoot::paint(there, bare));

    DisplayOverride onBare(bare);
    // Filled in by hand, since Qt is connected to the other server and has no QScreen for this
    // one.
    ScreenInfo small;
    small.name = QStringLiteral("bare");
    small.nativeGeometry = QRect(0, 0, 640, 480);
    small.geometry = small.nativeGeometry;
    const ScreenGrab::Counters before = ScreenGrab::counters();
    EXPECT_EQ(XRoot::differingPixels(ScreenGrab::capture(small).image, there), 0);
    EXPECT_EQ(ScreenGrab::counters().plainGrabs - before.plainGrabs, 1);
    EXPECT_EQ(ScreenGrab::counters().segments, before.segments);
}

TEST_F(ScreenGrabTest, FallbackToolGivesTheSameScreen)
{
    QTemporaryDir temp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // The temporary folder starts empty, so anything the fallback leaves behind is found by the
    // check at the end.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QImage shot = FallbackGrab::screencapture(FallbackCommand::Tool::import, screen);
    qputenv("TMPDIR", savedTmp);
    EXPECT_EQ(XRoot::differingPixels(shot, pattern), 0);
    EXPECT_EQ(shot.deviceIndependentSize(), QSizeF(screen.geometry.size()));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

// A fake overlay that only records the grab it was given.
class RecordingOverlay : public CaptureOverlay {
public:
    // The grab is copied into a variable of the test, because the overlay itself is handed over to
    // the delegate.
    explicit RecordingOverlay(Grab *into, const Grab &shot) { *into = shot; }
    void present() override {}
    void dismiss() override
    {
        if (onClose)
            onClose();
    }
};

TEST_F(ScreenGrabTest, TheDelegateShowsThePlatformsGrabWithItsServerCopy)
{
    X11Platform platform(X11Platform::Session::x11);
    AppDelegate appDelegate{CommandLine{}, platform};
    // The platform's own backend is taken and only the overlay replaced, so the grab still runs
    // through the real platform code.
    CaptureBackend backend = appDelegate.captureBackend();
    Grab shown;
    backend.makeOverlay = [&](const Grab &shot, QScreen *) { return std::make_unique<RecordingOverlay>(&shown, shot); };
    appDelegate.setCaptureBackend(backend);

    appDelegate.startCapture();
    EXPECT_TRUE(appDelegate.isCapturing()) << "the grab answers later, off the main thread";
    waitFor([&] { return !appDelegate.isCapturing(); });
    EXPECT_EQ(XRoot::differingPixels(shown.image, pattern), 0);
    // Only the primary grab has a pixmap on the server: the fallback tool was not needed.
    EXPECT_NE(shown.serverPixmap, 0u);
}

TEST_F(ScreenGrabTest, UnderXwaylandOnlyTheFallbackGrabs)
{
    X11Platform platform(X11Platform::Session::xwayland);
    // Starts with a valid 1x1 image, so the wait below can end only once the callback has
    // delivered a null grab; an empty list would not satisfy it either.
    QList<Grab> primary{Grab(QImage(1, 1, QImage::Format_RGB32))};
    platform.grab({screen}, [&](QList<Grab> grabs) { primary = std::move(grabs); });
    waitFor([&] { return primary.size() == 1 && primary[0].isNull(); });
    ASSERT_EQ(primary.size(), 1);
    EXPECT_TRUE(primary[0].isNull()) << "the root window shows no Wayland window";
    EXPECT_EQ(platform.makeHotKeyGrabber()->grab(Shortcut::defaultShortcut()), HotKeyGrabber::unavailableStatus);
}

TEST_F(ScreenGrabTest, WithoutAnXServerBothPathsGiveNothingAndTheAlertShows)
{
    QTemporaryDir temp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    {
        // The inner block ends the override, and with it the delegate and platform, before the
        // leftover files are checked.
        DisplayOverride nowhere(QStringLiteral(":4093"));
        EXPECT_TRUE(ScreenGrab::capture(screen).image.isNull());
        EXPECT_TRUE(logText().contains(
            QStringLiteral("screen grab failed: cannot connect to the X server :4093")));
        EXPECT_TRUE(FallbackGrab::screencapture(FallbackCommand::Tool::import, screen).isNull());

        X11Platform platform(X11Platform::Session::x11);
        AppDelegate appDelegate{CommandLine{}, platform};
        CaptureBackend backend = appDelegate.captureBackend();
        int alerts = 0;
        int overlays = 0;
        backend.explainPermission = [&] { ++alerts; };
        // Returning null is enough here, since a failed grab must not ask for an overlay. The
        // overlay count runs over both rounds, while the alert count starts again in each.
        backend.makeOverlay = [&](const Grab &, QScreen *) -> std::unique_ptr<CaptureOverlay> {
            ++overlays;
            return nullptr;
        };
        appDelegate.setCaptureBackend(backend);
        // With the fallback tool and without it (a PATH where it is not installed).
        for (const bool toolInstalled : {true, false}) {
            SCOPED_TRACE(toolInstalled ? "import installed" : "import missing");
            const QByteArray path = qgetenv("PATH");
            // The temporary folder is empty, so as the whole PATH it hides every tool.
            if (!toolInstalled)
                qputenv("PATH", QFile::encodeName(temp.path()));
            alerts = 0;
            appDelegate.startCapture();
            waitFor([&] { return !appDelegate.isCapturing(); }, 30000);
            // PATH is back before the advice is asked for, so advice about a missing tool has to
            // come from what the failed grab found.
            qputenv("PATH", path);
            EXPECT_EQ(alerts, 1);
            EXPECT_EQ(overlays, 0);
            // The alert says what failed, offers the log and, without the tool, how to install
            // it; no permission is involved on X11.
            const Platform::GrabAdvice advice = platform.grabFailureAdvice();
            EXPECT_TRUE(advice.text.contains(QStringLiteral("cannot connect to the X server :4093")))
                << advice.text.toStdString();
            EXPECT_TRUE(advice.text.contains(QStringLiteral("import"))) << advice.text.toStdString();
            EXPECT_FALSE(advice.text.contains(QStringLiteral("quyền"))) << advice.text.toStdString();
            EXPECT_TRUE(advice.offerLog);
            EXPECT_EQ(advice.command, toolInstalled ? QString() : QStringLiteral("sudo apt install imagemagick"));
            // The Vietnamese text means "not installed yet" and must appear only in the round
            // without the tool. The word "quyền" checked above means "permission".
            EXPECT_EQ(advice.text.contains(QStringLiteral("chưa được cài")), !toolInstalled) << advice.text.toStdString();
        }
    }
    qputenv("TMPDIR", savedTmp);
    // Holds after failed grabs too: the fallback has to remove its files even when the tool gave
    // no image or could not start.
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

} // namespace
