// Starts the real program on the test's virtual X server and session bus.
#include "app/Log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool waitForLog(const QString &needle, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (logText().contains(needle))
            return true;
        QThread::msleep(20);
    }
    return false;
}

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
    ASSERT_TRUE(waitForLog(QStringLiteral("ready, screen recording granted=true"))) << logText().toStdString();

    const RunResult capture = runTessel({QStringLiteral("--capture")});
    EXPECT_EQ(capture.status, 0) << capture.err.toStdString();
    // The request reaches the running instance, which puts an overlay on screen.
    EXPECT_TRUE(waitForLog(QStringLiteral("overlay on screen after "))) << logText().toStdString();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});

    const RunResult second = runTessel({});
    EXPECT_NE(second.status, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("already running"))) << second.err.toStdString();

    QThread::msleep(300);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST(AppSwitchesTest, CaptureWithoutASessionBusFailsWithOneLine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    const RunResult r = runTessel({QStringLiteral("--capture")}, env);
    EXPECT_NE(r.status, 0);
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
    const RunResult bad = runTessel({QStringLiteral("--bogus")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Usage: tessel")));
}

} // namespace
