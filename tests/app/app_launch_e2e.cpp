// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program on the test's virtual X server and session bus.
#include "Wait.h"
#include "base/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Gives an empty text while the log cannot be opened, so a caller can start polling before the
// program has created it.
QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool waitForLog(const QString &needle, int ms = 10000)
{
    return waitFor([&] { return logText().contains(needle); }, ms, 20);
}

// True once a mapped window titled exactly title exists.
bool waitForWindow(const QString &title, int ms = 5000)
{
    return waitFor(
        [&] {
            QProcess p;
            p.start(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + title + QLatin1Char('$')});
            p.waitForFinished(5000);
            return !p.readAllStandardOutput().trimmed().isEmpty();
        },
        ms, 50);
}

// The result of one short run: the exit code, or -1 after a crash, and the text of both output
// streams.
struct RunResult {
    int status;
    QString out, err;
};

RunResult runTessel(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TESSEL_BINARY), args);
    p.waitForFinished(10000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Holds the long-running instance. TearDown() also runs after a failed assertion, so no program is
// left behind for the next test: it asks politely first, kills after 3 seconds, and waits again so
// that the process is gone before its QProcess is destroyed.
class AppLaunchTest : public testing::Test {
protected:
    QProcess app;
    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(3000))
                app.kill();
            app.waitForFinished(3000);
        }
    }
};

TEST_F(AppLaunchTest, StartsStaysUpAnswersCaptureRequestsAndRefusesASecondInstance)
{
    QFile::remove(appLogPath());
    app.start(QStringLiteral(TESSEL_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(5000));
    // The client may run only after this line: a --capture that finds no instance starts one
    // itself, and the checks for a single instance would then say little.
    ASSERT_TRUE(waitForLog(QStringLiteral("ready, screen recording granted=true"))) << logText().toStdString();

    const RunResult capture = runTessel({QStringLiteral("--capture")});
    EXPECT_EQ(capture.status, 0) << capture.err.toStdString();
    // The request reaches the running instance, which puts an overlay on screen.
    EXPECT_TRUE(waitForLog(QStringLiteral("overlay on screen after "))) << logText().toStdString();
    // Escape cancels the capture, so the overlay does not stay over the windows looked for next.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});

    // A second start opens the running one's settings window; --show names another window.
    const RunResult second = runTessel({});
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(waitForWindow(QStringLiteral("Tessel · Cài đặt nâng cao")));
    const RunResult donate = runTessel({QStringLiteral("--show"), QStringLiteral("donate")});
    EXPECT_EQ(donate.status, 0) << donate.err.toStdString();
    EXPECT_TRUE(waitForWindow(QStringLiteral("Ủng hộ Darvik")));

    // Leaves time for a late exit or a second start to show up before the last two checks.
    QThread::msleep(300);
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(logText().count(QStringLiteral("ready, screen recording granted=")), 1) << "one instance only";
}

// `tessel --capture` with no Tessel running: the bus starts it from the service file, or,
// with no service file, the client starts it; either way a capture comes on screen. Without
// a display nothing can start, and the client says so.
struct NoInstanceCase {
    const char *name;
    bool serviceFile;
    bool display;
    int status;
    const char *stderrHas;
    // Running beside it meanwhile: `tessel --read-text` of a pipe nothing writes to, a
    // command that never starts an instance (the client took it for one coming up, and
    // waited 20 s for it).
    bool readTextBeside = false;
};

class CaptureWithoutInstanceTest : public testing::TestWithParam<NoInstanceCase> {};

TEST_P(CaptureWithoutInstanceTest, StartsTesselAndCaptures)
{
    const NoInstanceCase &c = GetParam();
    QFile::remove(appLogPath());
    // In a session bus of its own, so the program the bus or the client starts is this test's.
    const QString script = QStringLiteral(
        "%2"
        "%1 \"$TESSEL\" --capture; rc=$?\n"
        "pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.merrow.tessel 2>/dev/null | "
        "awk '/uint32/{print $2}')\n"
        "[ $rc = 0 ] && for i in $(seq 100); do grep -q 'overlay on screen after' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
        "[ -n \"$pid\" ] && kill -0 \"$pid\" && echo running\n"
        "[ -n \"$pid\" ] && kill \"$pid\"\n"
        "[ -n \"${beside:-}\" ] && kill \"$beside\"\n"
        "exit $rc\n")
        .arg(c.display ? QString() : QStringLiteral("env -u DISPLAY"),
             c.readTextBeside ? QStringLiteral("pipe=$(mktemp -u); mkfifo \"$pipe\"; \"$TESSEL\" --read-text \"$pipe\" & beside=$!\n"
                                               "sleep 0.3\n")
                              : QString());
    QStringList args;
    if (c.serviceFile)
        args << QStringLiteral("--config-file=" TESSEL_BUS_CONFIG);
    args << QStringLiteral("--") << QStringLiteral("bash") << QStringLiteral("-c") << script;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSEL"), QStringLiteral(TESSEL_BINARY));
    env.insert(QStringLiteral("LOG"), appLogPath());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("dbus-run-session"), args);
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
    if (c.status == 0) {
        EXPECT_TRUE(out.contains(QStringLiteral("running"))) << "a Tessel stays running: " << out.toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("overlay on screen after "))) << logText().toStdString();
    } else {
        EXPECT_FALSE(out.contains(QStringLiteral("running")));
        EXPECT_TRUE(err.contains(QLatin1String(c.stderrHas))) << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CaptureWithoutInstanceTest,
    testing::Values(NoInstanceCase{"through_the_bus_service_file", true, true, 0, ""},
                    NoInstanceCase{"directly_without_a_service_file", false, true, 0, ""},
                    NoInstanceCase{"directly_beside_a_read_text", false, true, 0, "", true},
                    NoInstanceCase{"not_without_a_display", false, false, 1, "could not be started"}),
    [](const testing::TestParamInfo<NoInstanceCase> &i) { return std::string(i.param.name); });

TEST(AppSwitchesTest, CaptureWithoutASessionBusFailsWithOneLine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No socket exists at this address, so the connection fails whatever bus the test itself runs
    // on.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    const RunResult r = runTessel({QStringLiteral("--capture")}, env);
    EXPECT_NE(r.status, 0);
    // Counting line ends makes both a silent failure and extra warnings fail the test.
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
}

TEST(AppSwitchesTest, HelpVersionAndUnknownSwitches)
{
    const RunResult help = runTessel({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tessel")));
    const RunResult version = runTessel({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("Tessel ")));
    // An unknown switch, an unknown window name, and a --show with its name left out.
    for (const QStringList &args : {QStringList{QStringLiteral("--bogus")},
                                    QStringList{QStringLiteral("--show"), QStringLiteral("bogus")},
                                    QStringList{QStringLiteral("--show")}}) {
        const RunResult bad = runTessel(args);
        // Wrong usage has a status of its own, 2, apart from the 1 for a program that could not be
        // started. The usage text goes to the error output here, while --help prints it to
        // standard output.
        EXPECT_EQ(bad.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(bad.out.isEmpty());
        EXPECT_TRUE(bad.err.contains(QStringLiteral("Usage: tessel")));
    }
}

// A name owner that answers Show with an error of its own making.
class RefusingInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.merrow.tessel")
public slots:
    void Show(const QString &, const QDBusMessage &message)
    {
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(
            QStringLiteral("org.merrow.tessel.Error.Failed"),
            QStringLiteral("no \x1b[2J\x1b]0;owned\x07window \u202Eenod")));
    }
};

// The error text of whoever owns the instance's name is not the program's: it reaches the
// terminal with its control characters escaped, the rest of the line as it is.
TEST(AppSwitchesTest, TheNameOwnersErrorTextReachesTheTerminalEscaped)
{
    RefusingInstance instance;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/merrow/tessel"), &instance, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.merrow.tessel")));
    QProcess p;
    p.start(QStringLiteral(TESSEL_BINARY), {QStringLiteral("--show"), QStringLiteral("settings")});
    ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 15000, 10));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    bus.unregisterService(QStringLiteral("org.merrow.tessel"));
    bus.unregisterObject(QStringLiteral("/org/merrow/tessel"));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("no \\x1b[2J\\x1b]0;owned\\x07window \\u202eenod"))) << err.toStdString();
    for (const QChar c : err)
        EXPECT_TRUE(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x202E)) << int(c.unicode());
}

} // namespace

#include "app_launch_e2e.moc"
