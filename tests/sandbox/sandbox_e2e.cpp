// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a Flatpak sandbox shows it to itself (TESSEL_TEST_FLATPAK_INFO names the
// sandbox's file), against a stand-in desktop portal (fake_portal) on the session's bus:
// - the login item goes through the Background portal, never into the autostart folder;
// - on X11 the fallback grab is the Screenshot portal, not ImageMagick's import;
// - on Wayland (headless sway, which offers screencopy) the grab is the Screenshot portal
//   only, grim is never run, and the permission advice names the sandbox's app id;
// - the real program's save dialog is the portal's, and the picture lands in the file the
//   portal gave (the document portal's, in a sandbox).
#include "base/Log.h"
#include "base/Sandbox.h"
#include "platform/Autostart.h"
#include "platform/PortalAutostart.h"
#include "platform/ScreenInfo.h"
#include "platform/wayland/WaylandPlatform.h"
#include "platform/x11/X11Platform.h"
#include "windows/Legal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The condition is tried before the first turn of the loop and once more after the last, so one
// that already holds returns at once and one that comes true in the final pass still counts. pred
// runs many times, and twice on success, so it must bear being repeated.
template <typename Pred> bool waitUntil(Pred pred, int ms)
{
    QElapsedTimer t;
    t.start();
    // Replies reach the test through the event loop, so it has to turn while waiting.
    // processEvents returns early when nothing is pending, and the short sleep keeps the loop from
    // spinning.
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return pred();
}

// Reads the whole file anew on each call, so a caller polling it sees lines written since, also by
// another process. A log that cannot be opened reads as empty text.
QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Matches by prefix, so variants such as wayland-egl count too. The tests skip themselves by this,
// since one session is either X11 or Wayland.
bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The stand-in portal, for the life of one test.
class FakePortal {
public:
    // The arguments choose what the portal answers. A failure here does not throw; it leaves ready
    // false, which each test asserts before it goes on.
    explicit FakePortal(const QStringList &args)
    {
        // Only the error output is passed through. Standard output stays in the pipe, because
        // lines() reads the portal's report of its calls from there.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(FAKE_PORTAL), args);
        // The line is awaited only if the process started, so a missing program fails without the
        // second wait of 5 seconds.
        ready = process.waitForStarted(5000) && waitForLine(QStringLiteral("ready"), 5000);
    }
    // Asks first and kills after 3 seconds. The last wait lets the process end before the QProcess
    // member is destroyed.
    ~FakePortal()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }
    // Reading drains the pipe, so the text is gathered in buffer and each call returns everything
    // printed so far, not just what is new.
    QStringList lines()
    {
        buffer += QString::fromUtf8(process.readAllStandardOutput());
        return buffer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Looks through all lines since the start, so a line printed before the call satisfies it at
    // once. To wait for a second event, its prefix must differ from the first one's, as
    // autostart=true and autostart=false do.
    bool waitForLine(const QString &prefix, int ms)
    {
        return waitUntil(
            [&] {
                // Blocks for at most 5 ms to pull in new output. Its result does not matter, as
                // the lines already gathered are searched either way.
                process.waitForReadyRead(5);
                for (const QString &line : lines())
                    if (line.startsWith(prefix))
                        return true;
                return false;
            },
            ms);
    }
    bool ready = false;

private:
    QProcess process;
    QString buffer;
};

// A program named `name` first on PATH that leaves a mark when anything runs it.
class Tripwire {
public:
    // The script shadows the real tool until the destructor, so the object must be created before
    // the code under test looks the tool up.
    explicit Tripwire(const QString &name) : mark(dir.filePath(QStringLiteral("ran")))
    {
        QFile script(dir.filePath(name));
        script.open(QIODevice::WriteOnly);
        // The script exits with 1, so a caller that does run it sees a failed tool and gets no
        // picture from it.
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 1\n").arg(mark).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        // The old PATH is kept behind the new folder, because the script itself needs touch from
        // there. Processes started from now on inherit the changed value.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    }
    ~Tripwire() { qputenv("PATH", oldPath); }
    bool ran() const { return QFile::exists(mark); }

private:
    // Must stay declared before mark, whose initializer already asks dir for a path.
    QTemporaryDir dir;
    QString mark;
    QByteArray oldPath;
};

// The layout as the portal would picture it: each screen's left half red, its right half blue.
QString layoutPicture(const QTemporaryDir &dir, const QList<ScreenInfo> &screens)
{
    // The union of all screens. Its corner need not be at 0,0, so it is subtracted from each
    // screen's position before painting. With two screens of 1920x1080 side by side the image is
    // 3840x1080, and the second one's red half covers x from 1920 to 2879.
    QRect bounds;
    for (const ScreenInfo &s : screens)
        bounds |= s.geometry;
    QImage image(bounds.size(), QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    for (const ScreenInfo &s : screens)
        painter.fillRect(QRect(s.geometry.topLeft() - bounds.topLeft(), QSize(s.geometry.width() / 2, s.geometry.height())),
                         Qt::red);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString file = dir.filePath(QStringLiteral("layout.png"));
    // The file lives only as long as dir, so the tests declare dir before the portal that serves
    // the picture, which makes it the last to go.
    image.save(file);
    return file;
}

QList<ScreenInfo> screenInfos()
{
    QList<ScreenInfo> infos;
    for (QScreen *s : QGuiApplication::screens())
        infos.append(ScreenInfo::from(s));
    return infos;
}

// The grab's callback fills result while the loop turns here, so the caller's variable is taken by
// reference. After 25 seconds without an answer the returned optional is empty and the caller's
// ASSERT_TRUE fails.
std::optional<QList<Grab>> wait(std::optional<QList<Grab>> &result)
{
    waitUntil([&] { return result.has_value(); }, 25000);
    return result;
}

// The other tests here rest on this one: if the hook did not take effect, they would exercise the
// program as it runs on a host.
TEST(SandboxSeen, TheTestHookMakesTheProgramSandboxedUnderItsAppId)
{
    EXPECT_TRUE(Sandbox::flatpak());
    EXPECT_EQ(Sandbox::current().appId, QStringLiteral("org.merrow.tessel"));
}

TEST(SandboxLoginItem, GoesThroughTheBackgroundPortalAndNotTheAutostartFolder)
{
    if (onWayland())
        GTEST_SKIP() << "runs on X11";
    FakePortal portal({QStringLiteral("--background"), QStringLiteral("grant")});
    ASSERT_TRUE(portal.ready);
    Autostart &item = Autostart::system();
    // The cast checks which implementation was chosen before anything is toggled, so a wrong
    // choice stops the test before it could write an autostart entry.
    ASSERT_NE(dynamic_cast<PortalAutostart *>(&item), nullptr) << "the sandbox's login item is not the portal's";
    EXPECT_FALSE(item.isEnabled());

    EXPECT_TRUE(item.toggle()) << logText().toStdString();
    EXPECT_TRUE(portal.waitForLine(QStringLiteral("background autostart=true commandline=tessel"), 3000))
        << portal.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(item.isEnabled());
    const QString autostartDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    // A folder that does not exist lists as empty too, so this holds whether or not anything
    // created it.
    EXPECT_TRUE(QDir(autostartDir).entryList(QDir::Files).isEmpty()) << "the sandbox wrote its own entry";

    // toggle returns the state it ends in, so false is the expected result of switching off, not
    // an error.
    EXPECT_FALSE(item.toggle());
    EXPECT_TRUE(portal.waitForLine(QStringLiteral("background autostart=false"), 3000));
    EXPECT_FALSE(item.isEnabled());
}

TEST(SandboxLoginItem, ARefusalLeavesItOffWithOneLogLine)
{
    if (onWayland())
        GTEST_SKIP() << "runs on X11";
    FakePortal portal({QStringLiteral("--background"), QStringLiteral("refuse")});
    ASSERT_TRUE(portal.ready);
    QTemporaryDir state;
    // Built directly on a path in a fresh folder, so what the test above left in the system's item
    // does not matter.
    PortalAutostart item(state.filePath(QStringLiteral("login-item")));
    // The log is shared by all tests of this run, so the lines are counted before and after
    // instead of expecting exactly one.
    const qsizetype before = logText().count(QStringLiteral(" login item: "));
    EXPECT_FALSE(item.toggle());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(logText().count(QStringLiteral(" login item: ")), before + 1) << logText().toStdString();
}

TEST(SandboxGrab, X11FallsBackOnTheScreenshotPortalNotOnImport)
{
    if (onWayland())
        GTEST_SKIP() << "runs on X11";
    QTemporaryDir dir;
    const QList<ScreenInfo> screens = screenInfos();
    FakePortal portal({QStringLiteral("--screenshot"), layoutPicture(dir, screens)});
    ASSERT_TRUE(portal.ready);
    Tripwire import(QStringLiteral("import"));
    X11Platform platform(X11Platform::Session::x11);
    std::optional<QList<Grab>> result;
    platform.fallbackGrab(screens, [&](QList<Grab> grabs) { result = std::move(grabs); });
    ASSERT_TRUE(wait(result)) << logText().toStdString();
    EXPECT_TRUE(portal.waitForLine(QStringLiteral("screenshot"), 1000));
    EXPECT_FALSE(import.ran());
    ASSERT_EQ(result->size(), screens.size());
    const QImage &image = result->first().image;
    ASSERT_FALSE(image.isNull()) << logText().toStdString();
    // The samples lie at a quarter and three quarters of the width, far from the edge between the
    // colours, and hold at any scale. In an image 1280 wide they are x 320, red, and x 960, blue,
    // with the edge at 640.
    EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(image.width() * 3 / 4, image.height() / 2), qRgb(0, 0, 255));
}

TEST(SandboxGrab, WaylandGrabsThroughThePortalOnlyEvenWhereScreencopyIsOffered)
{
    if (!onWayland())
        GTEST_SKIP() << "runs on Wayland";
    QTemporaryDir dir;
    const QList<ScreenInfo> screens = screenInfos();
    FakePortal portal({QStringLiteral("--screenshot"), layoutPicture(dir, screens)});
    ASSERT_TRUE(portal.ready);
    Tripwire grim(QStringLiteral("grim"));
    WaylandPlatform platform;
    // Settled before any grab is asked for: the path is chosen when the platform is made, not
    // after a failed attempt.
    EXPECT_EQ(platform.grabPath(), WaylandPlatform::GrabPath::portal) << logText().toStdString();

    std::optional<QList<Grab>> result;
    platform.grab(screens, [&](QList<Grab> grabs) { result = std::move(grabs); });
    ASSERT_TRUE(wait(result)) << logText().toStdString();
    ASSERT_EQ(result->size(), screens.size());
    const QImage &image = result->first().image;
    ASSERT_FALSE(image.isNull()) << logText().toStdString();
    EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 2), qRgb(255, 0, 0));

    std::optional<QList<Grab>> fallback;
    platform.fallbackGrab(screens, [&](QList<Grab> grabs) { fallback = std::move(grabs); });
    ASSERT_TRUE(wait(fallback));
    // With the portal as the main path there is nothing to fall back on. The callback must still
    // come, with a null grab, or the caller would wait for ever.
    EXPECT_TRUE(fallback->first().isNull());
    // Checked last, so it covers the fallback as well as the first grab.
    EXPECT_FALSE(grim.ran()) << "grim ran in the sandbox";
}

TEST(SandboxGrab, WaylandPermissionAdviceNamesTheAppId)
{
    if (!onWayland())
        GTEST_SKIP() << "runs on Wayland";
    // A portal that refuses every screenshot.
    FakePortal portal({});
    ASSERT_TRUE(portal.ready);
    WaylandPlatform platform;
    std::optional<QList<Grab>> result;
    platform.grab(screenInfos(), [&](QList<Grab> grabs) { result = std::move(grabs); });
    ASSERT_TRUE(wait(result));
    const Platform::GrabAdvice advice = platform.grabFailureAdvice();
    // The spaces at both ends make the id a whole argument of the command, not a part of a longer
    // one.
    EXPECT_TRUE(advice.command.contains(QStringLiteral(" screenshot true screenshot org.merrow.tessel "))) << advice.command.toStdString();
}

// The real program, sandboxed the same way: Return in the overlay asks the portal where to
// save, and the PNG is written to the file it answered.
TEST(SandboxProgram, TheSaveDialogIsThePortalsAndThePictureLandsInItsFile)
{
    if (onWayland())
        GTEST_SKIP() << "runs on X11";
    QTemporaryDir doc;
    FakePortal portal({QStringLiteral("--save-dir"), doc.path()});
    ASSERT_TRUE(portal.ready);
    // The terms were seen, so their notice does not open over the overlay.
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Tessel/Tessel.conf");
    // The settings have to be on disk before the program starts, and on a fresh account their
    // folder may not exist.
    QDir().mkpath(QFileInfo(conf).path());
    QFile confFile(conf);
    ASSERT_TRUE(confFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    confFile.write(QStringLiteral("[General]\nlegal.seenVersion=%1\n").arg(QLatin1String(Legal::termsVersion)).toUtf8());
    confFile.close();

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(TESSEL_BINARY), {});
    // A failed ASSERT returns from the test at once, so the guard stops the program on every way
    // out. It is declared after app and portal and therefore runs while both still exist.
    auto stop = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(3000))
            app.kill();
        app.waitForFinished(1000);
    });
    ASSERT_TRUE(waitUntil([] { return logText().contains(QStringLiteral("ready, screen recording granted=")); }, 20000))
        << logText().toStdString();
    QProcess capture;
    capture.start(QStringLiteral(TESSEL_BINARY), {QStringLiteral("--capture")});
    // The second process must end by itself with 0. The overlay is awaited separately through the
    // log, because the exit says nothing about it being on screen.
    ASSERT_TRUE(capture.waitForFinished(10000) && capture.exitCode() == 0);
    ASSERT_TRUE(waitUntil([] { return logText().contains(QStringLiteral("overlay on screen after ")); }, 10000))
        << logText().toStdString();

    auto xdotool = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    };
    // Drags from 100,100 to 400,300, with a stop on the way so that the overlay sees movement with
    // the button down. The saved size checked at the end follows from these two corners.
    ASSERT_TRUE(xdotool({"mousemove", "100", "100", "mousedown", "1", "mousemove", "250", "200", "mousemove", "400",
                         "300", "mouseup", "1"}));
    // The condition never holds, so this just turns the loop for 300 ms and gives the overlay time
    // to take the release before Return arrives.
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(portal.waitForLine(QStringLiteral("savefile name="), 10000))
        << "the save dialog did not ask the portal\n" << logText().toStdString();
    QString name;
    for (const QString &line : portal.lines())
        if (line.startsWith(QLatin1String("savefile name=")))
            name = line.mid(int(qstrlen("savefile name=")));
    EXPECT_TRUE(name.startsWith(QLatin1String("merrow-")) && name.endsWith(QLatin1String(".png"))) << name.toStdString();
    const QString saved = doc.filePath(name);
    // A file that is missing or not yet readable loads as a null image, so this waits for the
    // picture itself, not just for its name.
    ASSERT_TRUE(waitUntil([&] { return !QImage(saved).isNull(); }, 10000)) << logText().toStdString();
    // 400 - 100 by 300 - 100, the dragged rectangle at one image pixel for each screen pixel.
    EXPECT_EQ(QImage(saved).size(), QSize(300, 200));
}

} // namespace
