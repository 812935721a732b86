// SPDX-License-Identifier: GPL-3.0-or-later
// The long capture on Wayland with the real program: on headless sway
// (tests/support/sway-session.sh, grabs through screencopy, input from wl_input) and on
// headless GNOME Shell (tests/support/gnome-session.sh, grabs through the Screenshot portal,
// input from gnome_input). Tessel cannot send input there, so the overlay steps aside and
// the user scrolls: the virtual pointer turns the wheel over a window of
// tests/support/long_page, the capture follows, ends once the page has stood still, the page
// opens in an editor window, and the PNG that Space there quick-saves must equal the page's
// own rendering in every row, header and footer once and the scroll bar left out. On sway at scale 1 and 2. Beside a tray host (the tests'
// StatusNotifier watcher) the tray icon's tooltip says how tall the picture is and a click
// on the icon ends the capture with the picture so far; nothing is grabbed while its menu is
// open.
#include "LogLines.h"
#include "QtPrinters.h"
#include "SessionOutputs.h"
#include "Wait.h"

#include "windows/Legal.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

QByteArray runTool(const QString &program, const QStringList &args)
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

bool onGnome()
{
    return qEnvironmentVariableIsSet("TESSEL_GNOME_MONITORS");
}

// The long-lived virtual pointer and keyboard (a new device drops its first event):
// wl_input's on sway, a RemoteDesktop session's on GNOME; both take the same commands.
class SessionInput {
public:
    SessionInput()
    {
        process.start(onGnome() ? QStringLiteral(GNOME_INPUT) : QStringLiteral(WL_INPUT), {});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~SessionInput()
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
        EXPECT_EQ(process.readLine().trimmed(), "ok") << line.toStdString();
    }
    void move(QPoint p) { send(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }

private:
    QProcess process;
};

// JavaScript in GNOME Shell, through the tests' probe extension; its value as JSON text.
QString shellEval(const QString &code)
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
    return out[1].toString();
}

const QString gnomePage = QStringLiteral("global.get_window_actors().map(a => a.meta_window).find(w => w.get_wm_class() === 'long_page')");

// The frame the compositor gives the first window of `appId`, in layout coordinates; null
// when none.
QRect windowRect(const QString &appId)
{
    QRect found;
    if (onGnome()) {
        const QJsonArray r = QJsonDocument::fromJson(
                                 shellEval(QStringLiteral("(w => { if (!w) return []; const r = w.get_frame_rect(); "
                                                          "return [r.x, r.y, r.width, r.height]; })(%1)")
                                               .arg(gnomePage))
                                     .toUtf8())
                                 .array();
        if (r.size() == 4)
            found = QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        return found;
    }
    const QJsonDocument tree = QJsonDocument::fromJson(runTool(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"}));
    std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        if (node.value("app_id").toString() == appId && found.isNull()) {
            const QJsonObject r = node.value("rect").toObject();
            found = QRect(r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt());
        }
        for (const char *key : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
                walk(child.toObject());
    };
    walk(tree.object());
    return found;
}

class LongCaptureOnWayland : public testing::Test {
protected:
    std::vector<SessionOutput> outputs =
        parseSessionOutputs(qEnvironmentVariable(onGnome() ? "TESSEL_GNOME_MONITORS" : "TESSEL_SWAY_OUTPUTS"));
    double scale = outputs.empty() ? 1.0 : outputs.front().scale;
    // A sanitizer build runs several times slower.
    const int slower = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 4 : 1;
    // The page floats at (100, 80), 600 x 450 points, without a border: a header of 40, a
    // body of 380 and a footer of 30 points, 1200 points of document.
    const QRect place = QRect(100, 80, 600, 450);
    static constexpr int header = 40, footer = 30, length = 1200;
    QTemporaryDir dir;
    QProcess page;
    QByteArray said;
    QImage want; // the whole page as it must come out
    QProcess tray;
    QString trayItem; // the bus name of Tessel's tray icon, once the tray host saw it
    QProcess tessel;
    std::unique_ptr<SessionInput> input;

    void TearDown() override
    {
        input.reset();
        tessel.terminate();
        tessel.waitForFinished(5000);
        for (QProcess *p : {&page, &tray}) {
            p->kill();
            p->waitForFinished();
        }
    }

    bool pageSaid(const QByteArray &line)
    {
        said += page.readAllStandardOutput();
        return said.contains(line);
    }

    // The page, placed; Tessel (beside a tray host when asked); the region dragged over the
    // page and S pressed: the long capture runs.
    void startLongCapture(bool withTray)
    {
        ASSERT_EQ(outputs.size(), 1u) << "run under tests/support/sway-session.sh or gnome-session.sh";
        // Each test's own home: its own log, settings and saved pictures.
        const QByteArray home = QFile::encodeName(dir.filePath(QStringLiteral("home")));
        QDir().mkpath(QString::fromLocal8Bit(home + "/Pictures"));
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_STATE_HOME", home + "/.local/state");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        // No terms notice over the page.
        const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tessel/Tessel.conf");
        QDir().mkpath(QFileInfo(conf).path());
        QFile confFile(conf);
        ASSERT_TRUE(confFile.open(QIODevice::WriteOnly));
        confFile.write(QByteArray("[General]\nlegal.seenVersion=") + Legal::termsVersion + "\n");
        confFile.close();

        const QString reference = dir.filePath(QStringLiteral("page.png"));
        page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        page.start(QStringLiteral(LONG_PAGE),
                   {QStringLiteral("--place"),
                    QStringLiteral("%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()),
                    QStringLiteral("--length"), QString::number(length), QStringLiteral("--render"), reference});
        ASSERT_TRUE(waitFor([&] { return pageSaid("ready"); }, 10000));
        // sway first tiles it; the size it asks for once floating may be answered with another
        // configure of the tiled size still under way: asked again until it holds. GNOME places
        // it where it likes.
        waitFor([&] {
            if (windowRect(QStringLiteral("long_page")) == place)
                return true;
            if (onGnome())
                shellEval(QStringLiteral("%1.move_frame(true, %2, %3)").arg(gnomePage).arg(place.x()).arg(place.y()));
            else
                runTool(QStringLiteral("swaymsg"),
                        {QStringLiteral("[app_id=\"long_page\"] floating enable, border none, resize set %1 %2, move position %3 %4")
                             .arg(place.width())
                             .arg(place.height())
                             .arg(place.x())
                             .arg(place.y())});
            waitFor([] { return false; }, 200);
            return false;
        }, 5000);
        ASSERT_EQ(windowRect(QStringLiteral("long_page")), place) << "the compositor placed the page elsewhere";
        want = QImage(reference).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(want.isNull());
        ASSERT_EQ(want.width(), qRound((place.width() - 10) * scale)) << "the page drew at the output's scale";

        if (withTray) {
            tray.start(QStringLiteral(FAKE_WATCHER), {});
            ASSERT_TRUE(tray.waitForReadyRead(5000) && tray.readLine().startsWith("ready"));
        }
        tessel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tessel.start(QStringLiteral(TESSEL_BIN), {});
        ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("ready, screen recording granted=true")) == 1; },
                            20000))
            << logText().toStdString();
        if (withTray) {
            ASSERT_TRUE(waitFor([&] {
                const QByteArray line = tray.readLine().trimmed();
                if (line.startsWith("item "))
                    trayItem = QString::fromUtf8(line.mid(5));
                return !trayItem.isEmpty();
            }, 5000)) << "the tray icon never registered";
        }

        input = std::make_unique<SessionInput>();
        input->send(QStringLiteral("extent 1440 900"));
        input->move(QPoint(20, 20)); // dropped: the device's first event
        input->move(QPoint(30, 30));
        input->send(QStringLiteral("sleep 200"));

        runTool(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
        ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("overlay on screen after")) == 1; }, 10000))
            << logText().toStdString();
        // The compositor lists the window before its first frame is on screen.
        waitFor([] { return false; }, 800 * slower);

        // The selection is the page's window; the drag ends on its corner, where the cursor
        // lies outside the region. S starts the long capture.
        input->move(place.topLeft());
        input->send(QStringLiteral("down"));
        for (int k = 1; k <= 4; ++k)
            input->move(place.topLeft() + QPoint(place.width(), place.height()) * k / 4);
        input->send(QStringLiteral("up"));
        input->send(QStringLiteral("sleep 100"));
        input->send(QStringLiteral("key 31"));
        ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("long capture: started")) == 1; }, 5000))
            << logText().toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("following"))) << "Wayland takes no input from Tessel";
        // The first frame: two grabs alike once the overlay has gone.
        waitFor([] { return false; }, 1000 * slower);
        // The pointer high over the page, so that the cursor, shown for a moment after each
        // turn on sway, spoils only frames that are grabbed again.
        input->move(place.topLeft() + QPoint(place.width() / 2, 110));
    }

    // The user turns the wheel four notches (192 points) at a time, `turns` times or until
    // the page's end; the page's offset then.
    int scroll(int turns)
    {
        const int end = length - (place.height() - header - footer);
        int offset = 0;
        for (int turn = 0; turn < turns && offset < end; ++turn) {
            input->send(QStringLiteral("wheel 4"));
            const int expected = std::min(end, offset + 192);
            // The page's lines are read meanwhile.
            waitFor([&] { return pageSaid(QByteArray("scrolled ") + QByteArray::number(expected) + '\n'); }, 2000 * slower);
            offset = expected;
            waitFor([] { return false; }, 400 * slower);
        }
        EXPECT_TRUE(pageSaid(QByteArray("scrolled ") + QByteArray::number(offset) + '\n'))
            << "the wheel did not reach the page: " << said.toStdString();
        return offset;
    }

    // The finished page opens in an editor window, which has the keyboard: Space there copies
    // and quick-saves it. The one quick-saved picture.
    QImage savedPicture()
    {
        EXPECT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("editor shown:")) == 1; }, 5000 * slower))
            << logText().toStdString();
        waitFor([] { return false; }, 300);
        input->send(QStringLiteral("key 57"));
        const QDir saved(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Annotated"));
        waitFor([&] { return !saved.entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty(); }, 5000 * slower);
        const QStringList files = saved.entryList({QStringLiteral("*.png")}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << logText().toStdString();
        return files.isEmpty() ? QImage()
                               : QImage(saved.filePath(files[0])).convertToFormat(QImage::Format_RGB32);
    }

    void expectRowForRow(const QImage &got, const QImage &expected)
    {
        if (got.size() != expected.size() || got != expected) {
            got.save(QDir::temp().filePath(QStringLiteral("long-capture-wayland-got.png")));
            expected.save(QDir::temp().filePath(QStringLiteral("long-capture-wayland-want.png")));
        }
        ASSERT_EQ(got.size(), expected.size()) << logText().toStdString();
        for (int y = 0; y < expected.height(); ++y)
            ASSERT_EQ(std::memcmp(got.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4), 0)
                << "row " << y << " of " << expected.height();
    }

    // The tray icon's tooltip, as the tray host reads it.
    QString trayToolTip()
    {
        return QString::fromUtf8(runTool(QStringLiteral("gdbus"),
                                         {"call", "--session", "--dest", trayItem, "--object-path", "/StatusNotifierItem",
                                          "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem",
                                          "ToolTip"}));
    }
};

TEST_F(LongCaptureOnWayland, UsersWheelIsFollowedAndTheSavedPictureIsThePageRowForRow)
{
    startLongCapture(false);
    if (HasFatalFailure())
        return;
    const int end = length - (place.height() - header - footer);
    ASSERT_EQ(scroll(12), end);

    // Still for 4 s: the capture ends, the picture opens in an editor.
    ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("long capture: ended")) == 1; }, 10000 * slower))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("long capture: ended (the page stood still)"))) << logText().toStdString();
    expectRowForRow(savedPicture(), want);
}

// With the overlay stepped aside, the tray says how tall the picture is, nothing is grabbed
// while its menu is open, and a click on its icon ends the capture with the picture so far.
TEST_F(LongCaptureOnWayland, TheTrayShowsTheProgressAndItsIconStopsIt)
{
    startLongCapture(true);
    if (HasFatalFailure())
        return;
    const int offset = scroll(2);
    ASSERT_EQ(offset, 384);
    const int rows = qRound((place.height() + offset) * scale);
    waitFor([&] { return trayToolTip().contains(QString::number(rows)); }, 3000, 100);
    const QString tip = trayToolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Tessel đang chụp cuộn")) && tip.contains(QString::number(rows)))
        << tip.toStdString();

    // The host opens the menu (it may lie over the region): nothing is grabbed until it closes.
    const auto menuCall = [&](const QStringList &args) {
        runTool(QStringLiteral("gdbus"), QStringList{"call", "--session", "--dest", trayItem, "--object-path", "/MenuBar",
                                                     "--method"} + args);
    };
    const QString grabLine = QStringLiteral("grab: screencopy, ");
    menuCall({"com.canonical.dbusmenu.AboutToShow", "0"});
    ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("long capture: paused")) == 1; }, 2000));
    waitFor([] { return false; }, 100); // a grab under way comes back
    const int grabsBefore = logLinesStartingWith(grabLine);
    waitFor([] { return false; }, 400);
    EXPECT_EQ(logLinesStartingWith(grabLine), grabsBefore) << "grabbed while the menu was open";
    menuCall({"com.canonical.dbusmenu.Event", "0", "closed", "<0>", "0"});
    ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("long capture: resumed")) == 1; }, 2000));

    // A click on the icon.
    runTool(QStringLiteral("gdbus"), {"call", "--session", "--dest", trayItem, "--object-path", "/StatusNotifierItem",
                                      "--method", "org.kde.StatusNotifierItem.Activate", "0", "0"});
    ASSERT_TRUE(waitFor([] { return logLinesStartingWith(QStringLiteral("long capture: ended")) == 1; }, 5000 * slower))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("long capture: ended (stopped)"))) << logText().toStdString();
    // Header and document down to the view's bottom, then the footer.
    const int body = qRound((header + offset + place.height() - header - footer) * scale);
    QImage expected(want.width(), rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y)
        std::memcpy(expected.scanLine(y), want.constScanLine(y < body ? y : want.height() - (rows - y)),
                    size_t(want.width()) * 4);
    expectRowForRow(savedPicture(), expected);
    waitFor([&] { return !trayToolTip().contains(QStringLiteral("chụp cuộn")); }, 3000, 100);
    EXPECT_FALSE(trayToolTip().contains(QStringLiteral("chụp cuộn"))) << "the tooltip goes back";
}

} // namespace
