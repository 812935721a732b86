// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on headless sway (tests/support/sway-session.sh, input from wl_input) and
// on headless GNOME Shell (tests/support/gnome-session.sh, input from gnome_input through
// mutter's RemoteDesktop API): `tessel --capture` freezes every output, the user drags a
// region on the output the pointer is on, draws an arrow and presses Space. The clipboard
// must hold exactly that output's pixels of the region apart from the arrow (the oracle is
// a shot taken before: grim's on sway, the Screenshot portal's own on GNOME), and the
// quick-saved file must equal the clipboard. On GNOME without the portal's grant, the
// capture must end in the alert that names the permission, and the next one must work.

#include "PatternWindows.h"
#include "QtPrinters.h"
#include "SessionOutputs.h"

#include "editor/Editors.h"
#include "platform/ScreenInfo.h"
#include "platform/ScreenshotPortal.h"
#include "shortcut/ManualBinding.h"
#include "windows/Legal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

bool onGnome()
{
    return qEnvironmentVariableIsSet("TESSEL_GNOME_MONITORS");
}

using Output = SessionOutput;

std::vector<Output> sessionOutputs()
{
    return parseSessionOutputs(
        qEnvironmentVariable(onGnome() ? "TESSEL_GNOME_MONITORS" : "TESSEL_SWAY_OUTPUTS"));
}

QString logPath()
{
    return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Tessel/Tessel.log");
}

QString logText()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

int logCount(const QString &text)
{
    return int(logText().count(text));
}

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return p.readAllStandardOutput();
}

// The long-lived pointer and keyboard: wl_input's virtual devices on sway, a RemoteDesktop
// session on GNOME; both take the same commands.
class Input {
public:
    Input()
    {
        process.start(onGnome() ? QStringLiteral(GNOME_INPUT) : QStringLiteral(WL_INPUT), {});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Input()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000))
            process.kill();
    }
    void send(const QString &line)
    {
        process.write(line.toUtf8() + '\n');
        process.waitForBytesWritten();
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const QByteArray answer = process.readLine().trimmed();
        EXPECT_EQ(answer, "ok") << line.toStdString();
    }
    void move(QPoint p) { send(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }
    void drag(QPoint from, QPoint to)
    {
        move(from);
        send(QStringLiteral("down"));
        for (int k = 1; k <= 4; ++k)
            move(from + (to - from) * k / 4);
        send(QStringLiteral("up"));
        send(QStringLiteral("sleep 50"));
    }

private:
    QProcess process;
};

// JavaScript in GNOME Shell, through the tests' probe extension; its value as JSON.
QJsonValue shellEval(const QString &code)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.tessel.TestProbe"), QStringLiteral("/org/tessel/TestProbe"),
                                                       QStringLiteral("org.tessel.TestProbe"), QStringLiteral("Eval"));
    call << code;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    const QVariantList out = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || out.size() != 2 || !out[0].toBool()) {
        ADD_FAILURE() << "shell probe: " << qPrintable(reply.errorMessage()) << qPrintable(out.value(1).toString());
        return {};
    }
    return QJsonDocument::fromJson("[" + out[1].toString().toUtf8() + "]").array().at(0);
}

struct ShownWindow {
    QString output;
    QRect frame;
    bool fullScreen = false;
    bool focused = false;
    QString title;
    // sway: where the window's own surface is, in layout coordinates (inside the borders).
    QRect content;
};

// The program's windows the compositor shows, with the output each is on.
std::vector<ShownWindow> tesselWindows()
{
    std::vector<ShownWindow> found;
    if (onGnome()) {
        const std::vector<Output> outputs = sessionOutputs();
        const QJsonArray list = shellEval(QStringLiteral(
            "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_wm_class() === 'org.merrow.tessel' && "
            "w.showing_on_its_workspace()).map(w => { const r = w.get_frame_rect(); return [r.x, r.y, r.width, "
            "r.height, w.is_fullscreen(), w.has_focus(), w.get_title()]; })")).toArray();
        for (const QJsonValue &v : list) {
            const QJsonArray w = v.toArray();
            ShownWindow shown{{}, QRect(w[0].toInt(), w[1].toInt(), w[2].toInt(), w[3].toInt()), w[4].toBool(),
                              w[5].toBool(), w[6].toString()};
            for (const Output &o : outputs)
                if (o.layout.contains(shown.frame.center()))
                    shown.output = o.name;
            found.push_back(shown);
        }
        return found;
    }
    const QJsonDocument tree = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"}));
    std::function<void(const QJsonObject &, const QString &)> walk = [&](const QJsonObject &node, QString output) {
        if (node.value("type").toString() == QLatin1String("output"))
            output = node.value("name").toString();
        if (node.value("app_id").toString() == QLatin1String("org.merrow.tessel") && node.value("visible").toBool()) {
            const QJsonObject r = node.value("rect").toObject();
            const QJsonObject w = node.value("window_rect").toObject();
            found.push_back({output, QRect(r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt()),
                             node.value("fullscreen_mode").toInt() != 0, node.value("focused").toBool(),
                             node.value("name").toString(),
                             QRect(r["x"].toInt() + w["x"].toInt(), r["y"].toInt() + w["y"].toInt(), w["width"].toInt(),
                                   w["height"].toInt())});
        }
        for (const char *key : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
                walk(child.toObject(), output);
    };
    walk(tree.object(), QString());
    return found;
}

QStringList outputsWithTesselWindows()
{
    QStringList names;
    for (const ShownWindow &w : tesselWindows())
        names.append(w.output);
    return names;
}

// The Screenshot portal's image of the whole layout; the request's file is gone after it.
QImage portalShot()
{
    ScreenshotPortal portal;
    std::optional<ScreenshotPortal::Result> result;
    portal.request([&](ScreenshotPortal::Result r) { result = std::move(r); }, 10000);
    waitFor([&] { return result.has_value(); }, 12000);
    if (!result || !result->error.isEmpty()) {
        ADD_FAILURE() << "the portal gave no shot: " << (result ? result->error.toStdString() : "no answer");
        return {};
    }
    return result->image;
}

// The files the Screenshot portal writes (and the program must delete).
QStringList portalFiles()
{
    return QDir::home().entryList({QStringLiteral("Screenshot*.png")}, QDir::Files) +
           QDir(QDir::homePath() + QStringLiteral("/Pictures")).entryList({QStringLiteral("Screenshot*.png")}, QDir::Files);
}

// The clipboard's PNG, as a program focused on the desktop would paste it.
QImage clipboardImage()
{
    QByteArray png;
    if (onGnome()) {
        shellEval(QStringLiteral(
            "global.tesselClip = null; imports.gi.St.Clipboard.get_default().get_content("
            "imports.gi.St.ClipboardType.CLIPBOARD, 'image/png', (c, bytes) => { global.tesselClip = "
            "bytes && bytes.get_size() ? imports.gi.GLib.base64_encode(bytes.get_data()) : ''; })"));
        QString base64;
        waitFor([&] {
            const QJsonValue v = shellEval(QStringLiteral("global.tesselClip"));
            base64 = v.toString();
            return v.isString();
        }, 5000);
        png = QByteArray::fromBase64(base64.toLatin1());
    } else {
        waitFor([] {
            return run(QStringLiteral("wl-paste"), {QStringLiteral("-l")}).contains("image/png");
        }, 5000);
        png = run(QStringLiteral("wl-paste"), {"-t", "image/png"});
    }
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

void skipTermsNotice()
{
    // The terms notice must not open over the overlay.
    const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tessel/Tessel.conf");
    QDir().mkpath(QFileInfo(conf).path());
    QFile confFile(conf);
    ASSERT_TRUE(confFile.open(QIODevice::WriteOnly));
    confFile.write(QByteArray("[General]\nlegal.seenVersion=") + Legal::termsVersion + "\n");
}

class Program {
public:
    Program()
    {
        // The tests before may have left ready lines of their own in the session's log.
        const int before = logCount(QStringLiteral("ready, screen recording granted="));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(TESSEL_BIN), {});
        waitFor([before] { return logCount(QStringLiteral("ready, screen recording granted=")) > before; }, 20000);
    }
    ~Program()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    bool alive() const { return process.state() == QProcess::Running; }
    // The launcher execs the program: its process is the one started.
    qint64 pid() const { return process.processId(); }

private:
    QProcess process;
};

// The GL stack's libraries a process maps (Mesa's EGL driver, its DRI drivers, LLVM).
QStringList glLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no %1)").arg(maps.fileName())};
    static const QRegularExpression gl(QStringLiteral("[^/]*(libEGL_mesa|_dri|libLLVM|libgallium)[^/]*\\.so[.0-9]*$"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (const QRegularExpressionMatch m = gl.match(QString::fromUtf8(line)); m.hasMatch() && !found.contains(m.captured()))
            found << m.captured();
    return found;
}

TEST(WaylandCapture, DragMarkSpaceOnThePointersOutputGivesItsPixels)
{
    if (onGnome() && qEnvironmentVariable("TESSEL_GNOME_GRANT") != QLatin1String("1"))
        GTEST_SKIP() << "needs the pre-granted Screenshot portal";
    const std::vector<Output> outputs = sessionOutputs();
    ASSERT_FALSE(outputs.empty()) << "run under tests/support/sway-session.sh or gnome-session.sh";
    // The pointer goes to the last output: with two, not the one at the layout origin.
    const Output target = outputs.back();
    QRect bounds;
    for (const Output &o : outputs)
        bounds |= o.layout;

    const auto patterns = showPatterns(QGuiApplication::screens());
    skipTermsNotice();
    Program tessel;
    ASSERT_EQ(logCount(QStringLiteral("ready, screen recording granted=true")), 1);

    Input input;
    input.send(QStringLiteral("extent %1 %2").arg(bounds.right() + 1).arg(bounds.bottom() + 1));
    input.move(target.layout.center());
    // The cursor hides after 100 ms still on sway (and no portal shot has one): the grab and
    // the oracle's shot hold the same pixels.
    input.send(QStringLiteral("sleep 300"));
    QImage shot;
    QImage layout; // GNOME: the portal's shot of every output, before the capture
    if (onGnome()) {
        QList<ScreenInfo> screens;
        for (QScreen *s : QGuiApplication::screens())
            screens.append(ScreenInfo::from(s));
        layout = portalShot();
        ASSERT_FALSE(layout.isNull());
        for (qsizetype i = 0; i < screens.size(); ++i)
            if (screens[i].name == target.name)
                shot = ScreenshotPortal::cut(layout, screens)[i];
    } else {
        const QString before = QDir::home().filePath(QStringLiteral("before.png"));
        run(QStringLiteral("grim"), {QStringLiteral("-o"), target.name, before});
        shot = QImage(before);
    }
    shot = shot.convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());

    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([] { return logCount(QStringLiteral("overlay on screen after")) >= 1; }, 10000);
    ASSERT_GE(logCount(QStringLiteral("overlay on screen after")), 1) << logText().toStdString();
    EXPECT_EQ(logCount(QStringLiteral("overlay shown")), 1);
    EXPECT_EQ(logCount(onGnome() ? QStringLiteral("grab: Screenshot portal, ") : QStringLiteral("grab: screencopy, ")), 1);
    // A window is listed before the compositor gave it its full-screen size.
    const auto coverEachOutput = [&] {
        const std::vector<ShownWindow> shown = tesselWindows();
        return shown.size() == outputs.size() &&
               std::all_of(shown.begin(), shown.end(), [&](const ShownWindow &w) {
                   return w.fullScreen && std::any_of(outputs.begin(), outputs.end(),
                                                      [&](const Output &o) { return o.layout == w.frame; });
               });
    };
    waitFor(coverEachOutput, 5000);
    const std::vector<ShownWindow> shown = tesselWindows();
    EXPECT_EQ(shown.size(), outputs.size()) << "one overlay per output";
    // The overlays paint in software into shared-memory buffers: nothing of a GL stack is
    // loaded for them (Mesa's EGL with llvmpipe maps about 46 MB).
    EXPECT_EQ(glLibraries(tessel.pid()), QStringList{});
    for (const Output &o : outputs) {
        SCOPED_TRACE(o.name.toStdString());
        const auto on = std::find_if(shown.begin(), shown.end(), [&](const ShownWindow &w) { return w.output == o.name; });
        ASSERT_NE(on, shown.end()) << "no overlay on this output";
        EXPECT_TRUE(on->fullScreen);
        EXPECT_EQ(on->frame, o.layout) << "the overlay covers its output";
    }
    if (onGnome()) {
        // Above the top bar: the shell hides it under a full-screen window.
        EXPECT_FALSE(shellEval(QStringLiteral("imports.ui.main.layoutManager.panelBox.visible")).toBool());
        // GNOME 43 has no global shortcuts (a GlobalShortcuts portal of another desktop's
        // backend refuses the session): the shortcut is "not possible here", not "taken".
        waitFor([] { return logText().contains(QRegularExpression(QStringLiteral("hotkey .* failed \\(-1\\)"))); }, 3000);
        EXPECT_TRUE(logText().contains(QRegularExpression(QStringLiteral("hotkey .* failed \\(-1\\)"))))
            << logText().toStdString();
    }
    // The overlay is logged as shown once its frames are on screen: input sent from then on
    // reaches it, with no wait (a compositor lists a window before it has drawn it). A
    // sanitizer build runs several times slower.
    const int slower = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 4 : 1;
    // GNOME Shell animates a new window in: input during the animation may still be lost.
    if (onGnome())
        waitFor([] { return false; }, 800 * slower);
    if (onGnome()) {
        // Before any pointer motion over the overlay (a Wayland client does not know where
        // the pointer is), the overlay already shows the hint and the crosshair: the screen
        // differs from the frozen one in the hint's band at the top, and along one full row
        // and one full column (the dashed lines).
        const QImage during = portalShot().convertToFormat(QImage::Format_RGB32);
        const QImage before = layout.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(during.size(), before.size());
        const auto differs = [&](int x, int y) { return during.pixel(x, y) != before.pixel(x, y); };
        int hintPixels = 0;
        for (int y = 0; y < std::min(60, before.height()); ++y)
            for (int x = 0; x < before.width(); ++x)
                hintPixels += differs(x, y);
        EXPECT_GT(hintPixels, 200) << "no hint before the pointer moved";
        const auto lines = [&](int length, int across, auto at) {
            int found = 0;
            for (int a = 0; a < across; ++a) {
                int changed = 0;
                for (int i = 0; i < length; ++i)
                    changed += at(i, a);
                found += changed * 3 > length;
            }
            return found;
        };
        EXPECT_GE(lines(before.width(), before.height(), [&](int x, int y) { return differs(x, y); }), 1)
            << "no horizontal guide before the pointer moved";
        EXPECT_GE(lines(before.height(), before.width(), [&](int y, int x) { return differs(x, y); }), 1)
            << "no vertical guide before the pointer moved";
    }

    // A region 300x220 from (100, 80) on the target output, an arrow inside, then Space.
    const QPoint origin = target.layout.topLeft();
    const QRect region(origin + QPoint(100, 80), QSize(300, 220));
    input.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    input.drag(region.topLeft() + QPoint(60, 60), region.topLeft() + QPoint(120, 130));
    input.send(QStringLiteral("key 57"));
    waitFor([] { return false; }, 300);

    // The quick save: one file.
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Annotated"));
    waitFor([&] { return !saved.entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty(); }, 5000 * slower);
    const QStringList files = saved.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << saved.path().toStdString() << "\n" << logText().toStdString();
    const QImage file = QImage(saved.filePath(files[0])).convertToFormat(QImage::Format_RGB32);
    waitFor([] { return outputsWithTesselWindows().isEmpty(); }, 2000 * slower);
    EXPECT_TRUE(outputsWithTesselWindows().isEmpty()) << "Space closes every overlay";

    // The region in the output's pixels.
    const double s = target.scale;
    const QRect pixels(qRound(100 * s), qRound(80 * s), qRound(300 * s), qRound(220 * s));
    ASSERT_EQ(file.size(), pixels.size());
    const QImage expected = shot.copy(pixels);
    // The arrow lies within (60,60)-(120,130) of the region, with its head and stroke.
    const QRect arrow = QRect(QPoint(qRound(40 * s), qRound(40 * s)), QPoint(qRound(140 * s), qRound(150 * s)));
    int outside = 0, inside = 0;
    for (int y = 0; y < file.height(); ++y)
        for (int x = 0; x < file.width(); ++x)
            if (file.pixel(x, y) != expected.pixel(x, y))
                ++(arrow.contains(x, y) ? inside : outside);
    EXPECT_EQ(outside, 0) << "pixels outside the arrow differ from the shot taken before";
    EXPECT_GT(inside, 0) << "the arrow is missing";

    const QImage clip = clipboardImage();
    EXPECT_FALSE(clip.isNull()) << "nothing on the clipboard";
    EXPECT_TRUE(clip == file) << "the clipboard holds the saved picture";
    if (onGnome()) {
        EXPECT_TRUE(portalFiles().isEmpty()) << "the portal's file is left: " << portalFiles().join(' ').toStdString();
    }
}

// On GNOME the capture modes take the same grab as every capture there, the Screenshot
// portal's: --mode desktop --no-edit --output - is the portal's own shot of the layout (the
// monitors at scale 1, side by side), --mode screen the primary monitor's part of it (a
// Wayland client does not know where the pointer is).
TEST(WaylandCapture, OnGnomeTheDesktopAndScreenModesAreThePortalsShot)
{
    if (!onGnome() || qEnvironmentVariable("TESSEL_GNOME_GRANT") != QLatin1String("1"))
        GTEST_SKIP() << "needs GNOME with the pre-granted Screenshot portal";
    const auto patterns = showPatterns(QGuiApplication::screens());
    skipTermsNotice();
    Program tessel;
    QList<ScreenInfo> screens;
    for (QScreen *s : QGuiApplication::screens())
        screens.append(ScreenInfo::from(s));
    const QImage layout = portalShot().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(layout.isNull());
    const qsizetype primary = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    ASSERT_GE(primary, 0);
    QImage primaryShot = ScreenshotPortal::cut(layout, screens)[primary].convertToFormat(QImage::Format_RGB32);
    primaryShot.setDevicePixelRatio(1);

    const struct {
        const char *mode;
        QImage expected;
    } rows[] = {{"desktop", layout}, {"screen", primaryShot}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        const int before = logCount(QStringLiteral("grab: Screenshot portal, "));
        QProcess command;
        command.start(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture"), QStringLiteral("--mode"),
                                                   QLatin1String(row.mode), QStringLiteral("--no-edit"),
                                                   QStringLiteral("--output"), QStringLiteral("-")});
        ASSERT_TRUE(command.waitForFinished(20000));
        EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
        QImage picture = QImage::fromData(command.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
        picture.setDevicePixelRatio(1);
        EXPECT_EQ(logCount(QStringLiteral("grab: Screenshot portal, ")), before + 1) << "not the portal's grab";
        ASSERT_EQ(picture.size(), row.expected.size());
        EXPECT_TRUE(picture == row.expected) << "not the portal's pixels";
    }
    EXPECT_TRUE(tesselWindows().empty()) << "no overlay opens with --no-edit";
    EXPECT_TRUE(portalFiles().isEmpty()) << "the portal's file is left: " << portalFiles().join(' ').toStdString();
}

// On GNOME, --mode window asks the Screenshot portal to let the user choose: the portal's
// dialog (xdg-desktop-portal-gnome 43: "Grab the current window", "Take Screenshot", then
// "Share", clicked at their places in the dialog) takes the focused window, here the
// program's About window, and that picture is the capture: the window's size, its pixels
// below the title bar those of the screen.
TEST(WaylandCapture, OnGnomeWindowModeIsTheWindowPickedInThePortalsDialog)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (!onGnome() || qEnvironmentVariable("TESSEL_GNOME_GRANT") != QLatin1String("1") || outputs.size() != 1)
        GTEST_SKIP() << "needs GNOME, one monitor, the pre-granted Screenshot portal";
    skipTermsNotice();
    Program tessel;
    Input input;
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--show"), QStringLiteral("about")});
    const auto frameOf = [](const QString &wmClass) {
        const QJsonArray r = shellEval(QStringLiteral(
            "(() => { const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_wm_class() === '%1' "
            "&& w.has_focus()); if (!w) return []; const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height]; })()")
                                                 .arg(wmClass)).toArray();
        return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
    };
    waitFor([&] { return !frameOf(QStringLiteral("org.merrow.tessel")).isEmpty(); }, 5000);
    waitFor([] { return false; }, 800); // the shell places and animates a new window
    const QRect about = frameOf(QStringLiteral("org.merrow.tessel"));
    ASSERT_FALSE(about.isEmpty()) << "the About window is not focused";
    const QImage before = portalShot().convertToFormat(QImage::Format_RGB32);

    QProcess command;
    command.start(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture"), QStringLiteral("--mode"), QStringLiteral("window"),
                                               QStringLiteral("--no-edit"), QStringLiteral("--output"), QStringLiteral("-")});
    waitFor([&] { return !frameOf(QStringLiteral("xdg-desktop-portal-gnome")).isEmpty(); }, 10000);
    const QRect dialog = frameOf(QStringLiteral("xdg-desktop-portal-gnome"));
    ASSERT_FALSE(dialog.isEmpty()) << "the portal's dialog did not open\n" << logText().toStdString();
    waitFor([] { return false; }, 800);
    const auto click = [&](QPoint at) {
        input.move(dialog.topLeft() + at);
        input.send(QStringLiteral("down"));
        input.send(QStringLiteral("up"));
        input.send(QStringLiteral("sleep 300"));
    };
    click(QPoint(53, 146)); // Grab the current window
    click(QPoint(409, 22)); // Take Screenshot (after its one second's delay, the preview)
    waitFor([] { return false; }, 2500);
    click(QPoint(452, 22)); // Share
    ASSERT_TRUE(command.waitForFinished(15000));
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    const QImage picture = QImage::fromData(command.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(logCount(QStringLiteral("grab: asking the Screenshot portal to let the user choose a window")), 1);
    ASSERT_EQ(picture.size(), about.size()) << "not the About window's picture\n" << logText().toStdString();
    // Inside the window, below the title bar (its colours follow the focus) and off the
    // edges (rounded corners, blended with what is behind on the screen), its own pixels.
    const QRect inside(4, 40, about.width() - 8, about.height() - 44);
    EXPECT_TRUE(picture.copy(inside) == before.copy(inside.translated(about.topLeft())))
        << "the picture is not the window's pixels";
    EXPECT_TRUE(portalFiles().isEmpty()) << "the portal's file is left: " << portalFiles().join(' ').toStdString();
}

// Two outputs: a drag that starts on one and ends on the other makes one selection over
// both; the picture holds both outputs' pixels side by side (grim's shot of the layout is
// the oracle), and every overlay closes. The drag starts the moment the log says shown.
TEST(WaylandCapture, ADragAcrossTwoOutputsGivesOnePictureOfBoth)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.size() < 2)
        GTEST_SKIP() << "needs sway with two outputs";
    const Output left = outputs[0], right = outputs[1];
    ASSERT_EQ(left.scale, right.scale) << "the oracle is one grim shot at one scale";
    QRect bounds;
    for (const Output &o : outputs)
        bounds |= o.layout;
    const auto patterns = showPatterns(QGuiApplication::screens());
    skipTermsNotice();
    Program tessel;
    Input input;
    input.send(QStringLiteral("extent %1 %2").arg(bounds.right() + 1).arg(bounds.bottom() + 1));
    input.move(left.layout.center());
    input.send(QStringLiteral("sleep 300"));
    const QString before = QDir::home().filePath(QStringLiteral("layout.png"));
    run(QStringLiteral("grim"), {before});
    const QImage shot = QImage(before).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), bounds.size() * left.scale);

    // The test before may have run in the same session.
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Annotated"));
    QDir(saved).removeRecursively();
    const int shown = logCount(QStringLiteral("overlay shown"));
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([&] { return logCount(QStringLiteral("overlay shown")) > shown; }, 10000);
    ASSERT_EQ(logCount(QStringLiteral("overlay shown")), shown + 1) << logText().toStdString();
    // 150 points on the left output, 200 on the right one.
    const QRect region(QPoint(left.layout.right() + 1 - 150, 120), QSize(350, 200));
    input.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    input.send(QStringLiteral("key 57"));

    const int slower = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 4 : 1;
    waitFor([&] { return !saved.entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty(); }, 5000 * slower);
    const QStringList files = saved.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << "the first drag was lost:\n" << logText().toStdString();
    const QImage file = QImage(saved.filePath(files[0])).convertToFormat(QImage::Format_RGB32);
    const QRect pixels(region.topLeft() * left.scale, region.size() * left.scale);
    ASSERT_EQ(file.size(), pixels.size());
    EXPECT_TRUE(file == shot.copy(pixels)) << "the picture is not the layout's pixels under the drag";
    waitFor([] { return outputsWithTesselWindows().isEmpty(); }, 2000 * slower);
    EXPECT_TRUE(outputsWithTesselWindows().isEmpty()) << "an overlay stayed open";
}

// Two outputs of different scales side by side: what each overlay shows is the frozen layout
// at its output's size. Before the first drag the horizontal guide through the pointer on the
// left output runs on across the right one; after a drag across the boundary, at points on
// both outputs, the screen shows the frozen pixels inside the selection and the same pixels
// dimmed outside it (grim's shots of each output, taken before, are the oracle); a note
// opened on the second output shows there.
TEST(WaylandCapture, OnOutputsOfTwoScalesEachOverlayShowsTheFrozenLayoutAtItsSize)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.size() != 2 || outputs[0].scale == outputs[1].scale)
        GTEST_SKIP() << "needs sway with two outputs of different scales";
    const Output left = outputs[0], right = outputs[1];
    ASSERT_EQ(right.layout.left(), left.layout.right() + 1) << "the outputs side by side";
    ASSERT_GE(right.layout.width(), 400);
    ASSERT_GE(right.layout.height(), 360);
    QRect bounds = left.layout | right.layout;
    const auto patterns = showPatterns(QGuiApplication::screens());
    skipTermsNotice();
    Program tessel;
    Input input;
    input.send(QStringLiteral("extent %1 %2").arg(bounds.right() + 1).arg(bounds.bottom() + 1));
    input.move(left.layout.center());
    input.send(QStringLiteral("sleep 300"));
    const auto shotOf = [](const Output &o) {
        const QString file = QDir::home().filePath(o.name + QStringLiteral("-now.png"));
        run(QStringLiteral("grim"), {QStringLiteral("-o"), o.name, file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before[2] = {shotOf(left), shotOf(right)};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(before[i].size(), outputs[i].layout.size() * outputs[i].scale) << outputs[i].name.toStdString();

    const int shown = logCount(QStringLiteral("overlay shown"));
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([&] { return logCount(QStringLiteral("overlay shown")) > shown; }, 10000);
    ASSERT_EQ(logCount(QStringLiteral("overlay shown")), shown + 1) << logText().toStdString();

    // The guide: some pixel row within 4 points of the pointer's height on the right output
    // differs from the frozen one along a quarter of its width or more.
    const int boundary = right.layout.left(), guideY = 250;
    input.move(QPoint(boundary - 200, guideY));
    const auto guideCrosses = [&] {
        const QImage now = shotOf(right);
        if (now.size() != before[1].size())
            return false;
        for (int y = int((guideY - 4) * right.scale); y <= int((guideY + 4) * right.scale); ++y) {
            int changed = 0;
            for (int x = 0; x < now.width(); ++x)
                changed += now.pixel(x, y) != before[1].pixel(x, y);
            if (changed * 4 >= now.width())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(guideCrosses, 3000, 50)) << "the horizontal guide stops at the left output's edge";

    // 150 points on the left output, 250 on the right one.
    const QRect region(QPoint(boundary - 150, 100), QPoint(boundary + 250, 300));
    input.drag(region.topLeft(), region.bottomRight());
    // Flat areas of the outputs' patterns, clear of the selection's outline, its size label,
    // the toolbar and the text in the middle of each output (layout points).
    struct Sample {
        QPoint at;
        bool inside;
    };
    const int rw = right.layout.width(), rh = right.layout.height();
    const std::vector<Sample> samples{
        {{100, 100}, false},
        {{boundary - 140, left.layout.height() - 200}, false},
        {{boundary - 100, 250}, true},
        {{boundary + 60, 40}, false},
        {{boundary + rw - 60, 40}, false},
        {{boundary + rw - 30, rh - 12}, false},
        {{boundary + 60, 170}, true},
        {{boundary + 120, 260}, true},
    };
    const auto dimmed = [](QRgb c) {
        return qRgb(qRound(qRed(c) * 0.7), qRound(qGreen(c) * 0.7), qRound(qBlue(c) * 0.7));
    };
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
               std::abs(qBlue(a) - qBlue(b)) <= 3;
    };
    QStringList wrong;
    const auto showsTheLayout = [&] {
        wrong.clear();
        const QImage now[2] = {shotOf(left), shotOf(right)};
        for (const Sample &sample : samples) {
            const int i = right.layout.contains(sample.at) ? 1 : 0;
            const QPoint at = ((sample.at - outputs[i].layout.topLeft()) * outputs[i].scale);
            const QRgb frozen = before[i].pixel(at);
            const QRgb want = sample.inside ? frozen : dimmed(frozen);
            const QRgb got = now[i].valid(at) ? now[i].pixel(at) : 0;
            if (!near(got, want))
                wrong << QStringLiteral("(%1,%2) %3: #%4, not #%5")
                             .arg(sample.at.x())
                             .arg(sample.at.y())
                             .arg(sample.inside ? QStringLiteral("inside") : QStringLiteral("outside"))
                             .arg(got & 0xffffff, 6, 16, QLatin1Char('0'))
                             .arg(want & 0xffffff, 6, 16, QLatin1Char('0'));
        }
        return wrong.isEmpty();
    };
    EXPECT_TRUE(waitFor(showsTheLayout, 3000, 50)) << wrong.join(QStringLiteral("\n")).toStdString();

    // A note opened on the right output's part of the selection (T, a click, "hello") is
    // typed where it is: its field shows there.
    input.send(QStringLiteral("key 20"));
    const QPoint note(boundary + 150, 140);
    input.move(note);
    input.send(QStringLiteral("click"));
    for (const char *key : {"35", "18", "38", "38", "24"})
        input.send(QStringLiteral("key ") + QLatin1String(key));
    const auto noteShows = [&] {
        const QImage now = shotOf(right);
        const QPoint at = (note - right.layout.topLeft()) * right.scale;
        int changed = 0;
        for (int y = at.y(); y < at.y() + int(20 * right.scale); ++y)
            for (int x = at.x(); x < at.x() + int(60 * right.scale); ++x)
                changed += now.valid(x, y) && !near(now.pixel(x, y), before[1].pixel(x, y));
        return changed * 4 > int(20 * 60 * right.scale * right.scale);
    };
    EXPECT_TRUE(waitFor(noteShows, 3000, 50)) << "the note's field is not on the output the note is on";
    input.send(QStringLiteral("key 1")); // the note goes

    input.send(QStringLiteral("key 1"));
    const int slower = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 4 : 1;
    waitFor([] { return outputsWithTesselWindows().isEmpty(); }, 2000 * slower);
    EXPECT_TRUE(outputsWithTesselWindows().isEmpty()) << "an overlay stayed open";
}

// A tray host that draws no D-Bus menus (swaybar) only reports clicks on the icon: a right
// click (ContextMenu) and a left one (Activate) each open the menu's window, and its capture
// item captures.
TEST(WaylandCapture, ATrayHostWithoutMenusOpensTheMenuWindowAndItsItemsWork)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.front().scale != 1)
        GTEST_SKIP() << "on sway at scale 1";
    QRect bounds;
    for (const Output &o : outputs)
        bounds |= o.layout;
    QProcess host;
    host.start(QStringLiteral(FAKE_WATCHER), {});
    ASSERT_TRUE(host.waitForReadyRead(5000));
    ASSERT_EQ(host.readLine().trimmed(), "ready");
    skipTermsNotice();
    Program tessel;
    waitFor([&] { return host.canReadLine() || (host.waitForReadyRead(100) && host.canReadLine()); }, 10000);
    ASSERT_TRUE(host.readLine().startsWith("item ")) << "no tray icon registered";
    const auto click = [&](const char *how) {
        host.write(QByteArray(how) + " 100 10\n");
        waitFor([&] { return host.canReadLine() || (host.waitForReadyRead(100) && host.canReadLine()); }, 5000);
        EXPECT_EQ(host.readLine().trimmed(), "called") << how;
    };
    const auto menuWindow = [] {
        for (const ShownWindow &w : tesselWindows())
            if (w.title == QLatin1String("Tessel") && !w.fullScreen)
                return std::optional<ShownWindow>(w);
        return std::optional<ShownWindow>();
    };
    Input input;
    input.send(QStringLiteral("extent %1 %2").arg(bounds.right() + 1).arg(bounds.bottom() + 1));

    for (const char *how : {"context", "activate"}) {
        SCOPED_TRACE(how);
        click(how);
        waitFor([&] { return menuWindow().has_value(); }, 5000);
        const std::optional<ShownWindow> shown = menuWindow();
        ASSERT_TRUE(shown) << "no menu window";
        EXPECT_TRUE(shown->focused) << "the menu window takes the keys";
        EXPECT_FALSE(shown->frame.isEmpty());
        if (QLatin1String(how) == QLatin1String("context")) {
            input.send(QStringLiteral("key 1")); // Escape closes it
            waitFor([&] { return !menuWindow(); }, 3000);
            EXPECT_FALSE(menuWindow()) << "Escape leaves the menu window open";
            continue;
        }
        // The first item, the capture, has the focus: Space chooses it.
        const int before = logCount(QStringLiteral("overlay on screen after"));
        input.send(QStringLiteral("key 57"));
        waitFor([&] { return logCount(QStringLiteral("overlay on screen after")) > before; }, 5000);
        EXPECT_EQ(logCount(QStringLiteral("overlay on screen after")), before + 1) << logText().toStdString();
        EXPECT_FALSE(menuWindow()) << "the menu window stays after its item ran";
        input.send(QStringLiteral("key 1"));
        waitFor([] { return tesselWindows().empty(); }, 3000);
    }
    host.closeWriteChannel();
    host.terminate();
    host.waitForFinished(3000);
}

// A picture with no red in it (every red pixel of an export is an arrow's), 600x400.
QImage editorPicture()
{
    QImage image(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(20 + x / 6, 60 + y / 3, 170));
    return image;
}

// The quick saves, newest last.
QStringList quickSaves()
{
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Annotated"));
    QStringList files;
    for (const QFileInfo &f : saved.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed))
        files.append(f.filePath());
    return files;
}

// An editor window that has the keys: its surface on the layout and the canvas's place in it
// (the log's line, in the window's coordinates), at 100 %; the pointer draws an arrow from
// the picture's (100,100) to (300,200) and Space quick-saves: the new file is the picture
// apart from the arrow, and the window closes.
void drawArrowAndSpace(Input &input, const QString &title, int activeBefore, const QImage &picture)
{
    waitFor([&] { return logCount(QStringLiteral("editor has the keys: ")) > activeBefore; }, 10000);
    ASSERT_GT(logCount(QStringLiteral("editor has the keys: ")), activeBefore)
        << "the editor window never had the keys\n" << logText().toStdString();
    const QString log = logText();
    const QRegularExpressionMatch placed =
        QRegularExpression(QStringLiteral("editor has the keys: canvas at (-?\\d+),(-?\\d+) in its window, zoom (\\d+)%"))
            .match(log.mid(log.lastIndexOf(QStringLiteral("editor has the keys: "))));
    ASSERT_TRUE(placed.hasMatch());
    ASSERT_EQ(placed.captured(3).toInt(), 100) << "a 600x400 picture fits at its own size";
    std::optional<ShownWindow> window;
    waitFor([&] {
        for (const ShownWindow &w : tesselWindows())
            if (w.title == title && w.focused)
                window = w;
        return window.has_value();
    }, 5000);
    ASSERT_TRUE(window) << "no focused window titled " << title.toStdString();
    const QPoint canvas = window->content.topLeft() + QPoint(placed.captured(1).toInt(), placed.captured(2).toInt());
    const qsizetype before = quickSaves().size();
    input.drag(canvas + QPoint(100, 100), canvas + QPoint(300, 200));
    input.send(QStringLiteral("key 57"));
    waitFor([&] { return quickSaves().size() > before; }, 5000);
    ASSERT_EQ(quickSaves().size(), before + 1) << "Space saved nothing\n" << logText().toStdString();
    const QImage saved = QImage(quickSaves().last()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), picture.size());
    const QRect arrow(QPoint(85, 85), QPoint(315, 215));
    int outside = 0, inside = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            if (saved.pixel(x, y) != picture.pixel(x, y))
                ++(arrow.contains(x, y) ? inside : outside);
    EXPECT_EQ(outside, 0) << "the export differs from the picture outside the arrow";
    EXPECT_GT(inside, 500) << "no arrow where the pointer drew it";
    waitFor([&] { return tesselWindows().empty(); }, 3000);
    EXPECT_TRUE(tesselWindows().empty()) << "the editor stays after Space";
}

// `tessel --edit FILE` on sway: the window opens with the keys, an arrow, Space.
TEST(WaylandCapture, OnSwayTheEditorOfAFileTakesAnArrowAndSpaceSavesIt)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.size() != 1 || outputs.front().scale != 1)
        GTEST_SKIP() << "on sway, one output at scale 1";
    const QImage picture = editorPicture();
    const QString file = QDir::home().filePath(QStringLiteral("edit.png"));
    ASSERT_TRUE(picture.save(file));
    skipTermsNotice();
    Program tessel;
    Input input;
    input.move(QPoint(700, 450));
    input.send(QStringLiteral("sleep 100"));
    const int active = logCount(QStringLiteral("editor has the keys: "));
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--edit"), file});
    drawArrowAndSpace(input, QStringLiteral("edit.png — Tessel"), active, picture);
    EXPECT_TRUE(QImage(file).convertToFormat(QImage::Format_RGB32) == picture) << "the original changed";
}

// One node of the tray icon's exported menu (com.canonical.dbusmenu layout).
struct TrayMenuNode {
    int id = 0;
    QString label;
    QList<TrayMenuNode> children;
};

TrayMenuNode readTrayMenuNode(const QDBusArgument &arg)
{
    TrayMenuNode n;
    QVariantMap props;
    arg.beginStructure();
    arg >> n.id >> props;
    n.label = props.value(QStringLiteral("label")).toString();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        n.children << readTrayMenuNode(qvariant_cast<QDBusArgument>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return n;
}

// Clicks the tray menu's item labelled `label` as a tray host that draws the menu does.
void clickTrayItem(const QString &service, const QString &label)
{
    const auto call = [&](const QString &method, const QVariantList &args) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"),
                                                        QStringLiteral("com.canonical.dbusmenu"), method);
        m.setArguments(args);
        return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
    };
    const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    std::function<int(const TrayMenuNode &)> find = [&](const TrayMenuNode &n) {
        if (n.label == label)
            return n.id;
        for (const TrayMenuNode &c : n.children)
            if (const int id = find(c); id > 0)
                return id;
        return -1;
    };
    const int id = find(readTrayMenuNode(qvariant_cast<QDBusArgument>(layout.arguments().value(1))));
    ASSERT_GT(id, 0) << "no tray item " << label.toStdString();
    const QDBusMessage clicked = call(QStringLiteral("Event"), {id, QStringLiteral("clicked"),
                                                                 QVariant::fromValue(QDBusVariant(0)),
                                                                 QVariant::fromValue(uint(0))});
    ASSERT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
}

// The tray's "edit the picture on the clipboard" on sway, where no window of the program has
// the keyboard when the item is clicked: the picture another program copied opens.
TEST(WaylandCapture, OnSwayTheTraysClipboardItemOpensTheCopiedPicture)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.size() != 1 || outputs.front().scale != 1)
        GTEST_SKIP() << "on sway, one output at scale 1";
    const QImage picture = editorPicture();
    const QString file = QDir::home().filePath(QStringLiteral("copied.png"));
    ASSERT_TRUE(picture.save(file));
    QProcess host;
    host.start(QStringLiteral(FAKE_WATCHER), {});
    ASSERT_TRUE(host.waitForReadyRead(5000));
    ASSERT_EQ(host.readLine().trimmed(), "ready");
    skipTermsNotice();
    Program tessel;
    waitFor([&] { return host.canReadLine() || (host.waitForReadyRead(100) && host.canReadLine()); }, 10000);
    const QByteArray item = host.readLine().trimmed();
    ASSERT_TRUE(item.startsWith("item ")) << "no tray icon registered";
    Input input;
    input.move(QPoint(700, 450));
    input.send(QStringLiteral("sleep 100"));

    // Copied by another program, which keeps serving it (wl-copy stays in the background).
    QProcess copy;
    copy.setStandardInputFile(file);
    copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--type"), QStringLiteral("image/png")});
    ASSERT_TRUE(copy.waitForFinished(5000));
    waitFor([] { return run(QStringLiteral("wl-paste"), {QStringLiteral("-l")}).contains("image/png"); }, 5000);

    const int active = logCount(QStringLiteral("editor has the keys: "));
    clickTrayItem(QString::fromUtf8(item.mid(5)), QStringLiteral("Ghi chú lên ảnh trong bộ nhớ tạm"));
    drawArrowAndSpace(input, Editors::clipboardTitle() + QStringLiteral(" — Tessel"), active, picture);
    EXPECT_EQ(logCount(QStringLiteral("edit clipboard: the clipboard holds no picture")), 0);
    host.closeWriteChannel();
    host.terminate();
    host.waitForFinished(3000);
}

// G pins the selection; a drag on the pin moves it through the compositor (a Wayland
// client's own move() is ignored), as sway's tree then shows.
TEST(WaylandCapture, APinDraggedWithThePointerMoves)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.size() != 1 || outputs.front().scale != 1)
        GTEST_SKIP() << "on sway, one output at scale 1";
    const auto patterns = showPatterns(QGuiApplication::screens());
    skipTermsNotice();
    Program tessel;
    Input input;
    input.move(QPoint(700, 450));
    const int shown = logCount(QStringLiteral("overlay shown"));
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([&] { return logCount(QStringLiteral("overlay shown")) > shown; }, 10000);
    ASSERT_GT(logCount(QStringLiteral("overlay shown")), shown) << logText().toStdString();
    input.drag(QPoint(200, 150), QPoint(440, 310));
    input.send(QStringLiteral("key 34")); // G
    const auto pin = [] {
        const std::vector<ShownWindow> all = tesselWindows();
        return all.size() == 1 && !all[0].fullScreen ? std::optional<ShownWindow>(all[0]) : std::nullopt;
    };
    waitFor([&] { return pin().has_value(); }, 5000);
    const std::optional<ShownWindow> before = pin();
    ASSERT_TRUE(before) << "no pin window alone on screen";
    // The compositor follows the pointer from the moment the move starts: the first few
    // points of a drag start it and are not part of it.
    const QPoint from = before->frame.center();
    const QPoint start(4, 0), by(180, 120);
    input.move(from);
    input.send(QStringLiteral("down"));
    input.move(from + start);
    input.send(QStringLiteral("sleep 200"));
    for (int k = 1; k <= 4; ++k)
        input.move(from + start + by * k / 4);
    input.send(QStringLiteral("up"));
    waitFor([&] { return pin() && (pin()->frame.topLeft() - before->frame.topLeft() - by).manhattanLength() <= 4; },
            3000);
    const std::optional<ShownWindow> after = pin();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame.size(), before->frame.size());
    EXPECT_LE((after->frame.topLeft() - before->frame.topLeft() - by).manhattanLength(), 4)
        << "from " << before->frame.topLeft().x() << "," << before->frame.topLeft().y() << " to "
        << after->frame.topLeft().x() << "," << after->frame.topLeft().y();
    input.send(QStringLiteral("key 1")); // Esc closes the pin
    waitFor([] { return tesselWindows().empty(); }, 3000);
    EXPECT_TRUE(tesselWindows().empty());
}

// The binding the shortcut window tells sway users to add, added as it says (swaymsg in
// place of the config file) and pressed for real with the virtual keyboard's modifiers.
TEST(WaylandCapture, TheSwayBindingTheProgramAdvisesOpensTheOverlay)
{
    const std::vector<Output> outputs = sessionOutputs();
    if (onGnome() || outputs.size() != 1 || outputs.front().scale != 1)
        GTEST_SKIP() << "on sway, one output at scale 1";
    const QString line = ManualBinding::forDesktop(QStringLiteral("sway"), Shortcut::defaultShortcut()).command;
    QStringList words = line.split(QLatin1Char(' '));
    // bindsym KEYS exec tessel --capture: the program's name is this build's.
    ASSERT_GE(words.size(), 4) << line.toStdString();
    ASSERT_EQ(words[0], QLatin1String("bindsym"));
    ASSERT_EQ(words[2], QLatin1String("exec"));
    ASSERT_EQ(words[3], QLatin1String("tessel"));
    words[3] = QStringLiteral(TESSEL_BIN);
    QProcess bind;
    bind.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--")} + words);
    ASSERT_TRUE(bind.waitForFinished(5000));
    ASSERT_EQ(bind.exitCode(), 0) << bind.readAllStandardOutput().toStdString();

    // The keys by their evdev codes on a US keyboard.
    const QHash<QString, int> codes{{QStringLiteral("Ctrl"), 29}, {QStringLiteral("Shift"), 42},
                                    {QStringLiteral("Mod4"), 125}, {QStringLiteral("Mod1"), 56},
                                    {QStringLiteral("2"), 3}};
    QList<int> keys;
    for (const QString &name : words[1].split(QLatin1Char('+'))) {
        ASSERT_TRUE(codes.contains(name)) << "a key this test cannot press: " << name.toStdString();
        keys.append(codes[name]);
    }
    skipTermsNotice();
    Program tessel;
    Input input;
    input.move(QPoint(700, 450));
    const int before = logCount(QStringLiteral("overlay on screen after"));
    for (int code : keys)
        input.send(QStringLiteral("press %1").arg(code));
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        input.send(QStringLiteral("release %1").arg(*it));
    waitFor([&] { return logCount(QStringLiteral("overlay on screen after")) > before; }, 10000);
    EXPECT_EQ(logCount(QStringLiteral("overlay on screen after")), before + 1)
        << words.join(' ').toStdString() << "\n" << logText().toStdString();
    input.send(QStringLiteral("key 1"));
    waitFor([] { return tesselWindows().empty(); }, 3000);
    EXPECT_TRUE(tesselWindows().empty());
}

void setPortalPermission(const char *answer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("SetPermission"));
    call << QStringLiteral("screenshot") << true << QStringLiteral("screenshot") << QString()
         << QStringList{QString::fromLatin1(answer)};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// Runs `tessel --capture` and waits for the alert after a failed portal request: the log's
// `grab:` line and the alert's text, and the alert window the compositor shows, in front
// with the keyboard; `thenEscape` closes it with Escape.
void captureEndsInTheAlert(int alertsBefore, const QString &why, Input &input, bool thenEscape)
{
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([&] { return logCount(QStringLiteral("alert: ")) > alertsBefore; }, 30000);
    ASSERT_EQ(logCount(QStringLiteral("alert: ")), alertsBefore + 1) << "no alert: " << logText().toStdString();
    EXPECT_EQ(logCount(QStringLiteral("grab: ") + why), 1) << logText().toStdString();
    const QString log = logText();
    const QString alert = log.mid(log.lastIndexOf(QStringLiteral("alert: "))).section('\n', 0, 0);
    // The log is English in any language.
    EXPECT_TRUE(alert.contains(QStringLiteral("(the \"screenshot\" permission)"))) << alert.toStdString();
    EXPECT_EQ(logCount(QStringLiteral("overlay on screen after")), 0);

    // The desktop's own question, when it asked one, stays up after the program gave up on
    // the request (GNOME 43's portal does not close it) and holds the keyboard: the user
    // answers it first (Escape: "Deny").
    const auto shellModal = [] { return shellEval(QStringLiteral("imports.ui.main.modalCount")).toInt() > 0; };
    if (shellModal()) {
        input.send(QStringLiteral("key 1"));
        waitFor([&] { return !shellModal(); }, 3000);
        ASSERT_FALSE(shellModal());
    }

    // The alert is in front and takes the keys: Escape closes it.
    waitFor([] { return tesselWindows().size() == 1 && tesselWindows()[0].focused; }, 5000);
    const std::vector<ShownWindow> shown = tesselWindows();
    ASSERT_EQ(shown.size(), 1u) << "the alert, alone";
    EXPECT_TRUE(shown[0].focused) << "the alert has the keyboard";
    if (!thenEscape)
        return;
    input.send(QStringLiteral("key 1"));
    waitFor([] { return tesselWindows().empty(); }, 5000);
    EXPECT_TRUE(tesselWindows().empty()) << "Escape closes the alert";
}

TEST(WaylandCapture, WithoutThePortalsGrantTheAlertNamesThePermissionAndTheNextCaptureWorks)
{
    if (!onGnome() || qEnvironmentVariable("TESSEL_GNOME_GRANT") != QLatin1String("0"))
        GTEST_SKIP() << "needs GNOME without the portal's grant";
    const std::vector<Output> outputs = sessionOutputs();
    const auto patterns = showPatterns(QGuiApplication::screens());
    skipTermsNotice();
    Program tessel;
    Input input;
    input.move(outputs.front().layout.center());
    int alerts = 0;

#ifdef TESSEL_TEST_HOOKS
    // Nothing stored: the portal asks the user in a dialog that nobody answers here. The
    // program gives up after its time-out (shortened for the test) and closes the request.
    captureEndsInTheAlert(alerts++, QStringLiteral("the Screenshot portal gave no answer in 3 s"), input, true);
    EXPECT_TRUE(tessel.alive());
#endif

    // Refused in the permission store: the portal answers at once.
    setPortalPermission("no");
    captureEndsInTheAlert(alerts++, QStringLiteral("the Screenshot portal refused the request (response 2)"), input,
                          false);
    EXPECT_TRUE(tessel.alive());

    // Allowed as the alert says, and captured again with the alert still open: it closes (it
    // is modal and would keep the input from the overlays), the overlays take the drag and
    // Space saves the region.
    setPortalPermission("yes");
    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([] { return logCount(QStringLiteral("overlay on screen after")) >= 1; }, 10000);
    EXPECT_EQ(logCount(QStringLiteral("grab: Screenshot portal, ")), 1) << logText().toStdString();
    waitFor([&] { return outputsWithTesselWindows().size() == qsizetype(outputs.size()); }, 5000);
    EXPECT_EQ(outputsWithTesselWindows().size(), qsizetype(outputs.size())) << "the overlays, and no alert";
    waitFor([] { return false; }, 500);
    const QRect region(outputs.front().layout.topLeft() + QPoint(50, 60), QSize(200, 120));
    input.drag(region.topLeft(), region.bottomRight() + QPoint(1, 1));
    input.send(QStringLiteral("key 57"));
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Annotated"));
    waitFor([&] { return !saved.entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty(); }, 5000);
    const QStringList files = saved.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << "the overlays took no input:\n" << logText().toStdString();
    EXPECT_EQ(QImage(saved.filePath(files[0])).size(), region.size());
    waitFor([] { return tesselWindows().empty(); }, 5000);
    EXPECT_TRUE(tesselWindows().empty()) << "Space closes the overlays";
    EXPECT_TRUE(tessel.alive());
    EXPECT_TRUE(portalFiles().isEmpty());
}

} // namespace
