// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on the test's X server and session bus, beside a stand-in notification
// server: a quick save is announced with the file's name, its picture and an action that
// opens the folder (through a stand-in xdg-open that records its argument); with the
// preference off nothing is announced.
#include "LogLines.h"
#include "QtPrinters.h"
#include "Wait.h"
#include "base/Preferences.h"
#include "platform/SaveNotifier.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Blocks until xdotool exits and drops its exit code, so a failed input step shows only in the
// wait that follows it.
void xdotool(const QStringList &args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

// One row of the E2E suite. The name becomes the test's suffix; notify = true stands for a
// preference that is absent, not for one stored as true.
struct Case {
    const char *name;
    bool notify;
};

class SaveNotificationE2E : public testing::TestWithParam<Case> {
protected:
    QProcess server, app;
    QTemporaryDir tmp;

    // Runs after a failed ASSERT too, so either process may never have started; such a one is
    // skipped. The program is stopped before the server it talks to. The last wait reaps a killed
    // process before its QProcess is destroyed.
    void TearDown() override
    {
        for (QProcess *p : {&app, &server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }
};

// Here SaveNotifier runs inside the test process and only the server is separate. The parameter
// says whether that server is started with --markup.
class SaveNotificationBody : public testing::TestWithParam<bool> {
protected:
    QProcess server;
    QTemporaryDir tmp;

    void TearDown() override
    {
        server.terminate();
        if (!server.waitForFinished(3000))
            server.kill();
    }
};

TEST_P(SaveNotificationE2E, AQuickSaveIsAnnouncedAndItsActionOpensTheFolder)
{
    {
        // The program reads the same standard settings file, so the values are synced and this
        // object is gone before the program starts.
        Preferences prefs(Preferences::standard().filePath());
        prefs.setString(PrefKey::legalSeenVersion, QStringLiteral("1.0")); // no terms notice over the overlay
        if (GetParam().notify)
            prefs.remove(PrefKey::notifyAfterSave); // absent: on
        else
            prefs.setBoolean(PrefKey::notifyAfterSave, false);
        prefs.sync();
    }
    const QString picturesDir = QDir::homePath() + QStringLiteral("/Pictures/Annotated");
    // Emptied first, so that a PNG found here later can only come from this run.
    QDir(picturesDir).removeRecursively();

    server.start(QStringLiteral(FAKE_NOTIFICATIONS), {});
    ASSERT_TRUE(server.waitForStarted(5000));
    // waitForReadyRead reports new data only; canReadLine covers a line that is already buffered.
    // The "ready" line is taken off here, so the next line read is the announcement.
    ASSERT_TRUE(waitFor([this] { return server.waitForReadyRead(50) || server.canReadLine(); }, 5000, 25));
    ASSERT_EQ(server.readLine().trimmed(), QByteArray("ready"));

    QDir(tmp.path()).mkpath(QStringLiteral("bin"));
    const QString opener = tmp.filePath(QStringLiteral("bin/xdg-open"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_XDG_OPEN), opener));
    // The lookup through PATH needs the copy to be executable.
    QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString record = tmp.filePath(QStringLiteral("opened.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), tmp.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value("PATH"));
    env.insert(QStringLiteral("TESSEL_FAKE_OPEN_LOG"), record);
    app.setProcessEnvironment(env);
    // The waits below search the whole log, so a "ready" line left by an earlier run would end
    // them at once.
    QFile::remove(appLogPath());
    app.start(QStringLiteral(TESSEL_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(5000));
    ASSERT_TRUE(
        waitFor([] { return logText().contains(QStringLiteral("ready, screen recording")); }, 10000, 25));

    // execute returns when this second process has ended, so a --capture start must finish by
    // itself with code 0. The overlay is then awaited in the log.
    ASSERT_EQ(QProcess::execute(QStringLiteral(TESSEL_BINARY), {QStringLiteral("--capture")}), 0);
    ASSERT_TRUE(
        waitFor([] { return logText().contains(QStringLiteral("overlay on screen after")); }, 10000, 25));
    // Drags from (200,150) to (600,450), a selection of 400x300. The stop at (400,300) gives
    // motion with the button held before the end point is reached.
    xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "300", "mousemove", "600", "450",
             "mouseup", "1"});
    // Gives the program time to handle the button release before the key that saves.
    QThread::msleep(200);
    xdotool({"key", "space"});
    ASSERT_TRUE(waitFor([&] { return !QDir(picturesDir).entryList({"*.png"}).isEmpty(); }, 10000, 25));
    const QString file = QDir(picturesDir).entryList({"*.png"}).first();

    if (!GetParam().notify) {
        // Silence can't be waited for, so the test allows a fixed second. waitForReadyRead then
        // pulls in what has arrived, since canReadLine looks only at data already read.
        QThread::msleep(1000);
        server.waitForReadyRead(100);
        EXPECT_FALSE(server.canReadLine()) << server.readLine().toStdString();
        return;
    }
    ASSERT_TRUE(waitFor([this] { return server.waitForReadyRead(50) || server.canReadLine(); }, 5000, 25))
        << server.readAllStandardError().toStdString() << app.readAllStandardError().toStdString()
        << logText().toStdString();
    // In a line such as "x 7 Tessel|title|a b.png|open-folder|image 256x192" words[1] is the id 7.
    // The section from word 2 on keeps the spaces inside the fields, and the split at "|" gives
    // five of them.
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QStringList words = line.split(u' ');
    ASSERT_GE(words.size(), 3) << line.toStdString();
    const QString id = words[1];
    const QStringList fields = line.section(u' ', 2).split(u'|');
    ASSERT_EQ(fields.size(), 5) << line.toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("Tessel"));
    EXPECT_EQ(fields[1], QStringLiteral("Đã lưu ảnh"));
    EXPECT_EQ(fields[2], file) << "the notification names the file";
    // The actions are one comma-separated field; other entries may stand beside this one.
    EXPECT_TRUE(fields[3].split(u',').contains(QStringLiteral("open-folder"))) << fields[3].toStdString();
    // The 400x300 selection, scaled into 256x256.
    EXPECT_EQ(fields[4], QStringLiteral("image 256x192"));

    // The id ties the click to the notification just read, and the newline ends the command.
    server.write(QStringLiteral("invoke %1 open-folder\n").arg(id).toUtf8());
    server.waitForBytesWritten(3000);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }, 5000, 25)) << "the opener was not asked";
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The opener receives a URL; turning it back into a path makes the comparison independent of
    // percent-encoding.
    EXPECT_EQ(QUrl(QString::fromUtf8(f.readAll()).trimmed()).toLocalFile(), picturesDir);
}

// A file name is the user's, and may hold anything: for a server that reads markup in the
// body it is escaped (a name with "&" or "<b>" showed wrong or not at all), for any server its
// bidirectional controls go (U+202E turned "exe.png" into "gnp.exe").
TEST_P(SaveNotificationBody, TheFileNameShowsAsItIs)
{
    const bool markup = GetParam();
    server.start(QStringLiteral(FAKE_NOTIFICATIONS), markup ? QStringList{QStringLiteral("--markup")} : QStringList{});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(waitFor([this] { return server.waitForReadyRead(50) || server.canReadLine(); }, 5000, 25));
    ASSERT_EQ(server.readLine().trimmed(), QByteArray("ready"));
    // No settings file exists in the fresh folder, so the notifier works with the default, which
    // is to announce.
    Preferences prefs(tmp.filePath(QStringLiteral("Tessel.conf")));
    SaveNotifier notifier(prefs);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);

    // The test creates no file at this path. The name holds no "</b>", because a slash would start
    // a new path component.
    notifier.saved(tmp.filePath(QStringLiteral("<b>Q&A<b> \u202Egnp.exe")), picture);

    ASSERT_TRUE(waitFor([this] { return server.waitForReadyRead(50) || server.canReadLine(); }, 5000, 25));
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QStringList fields = line.section(u' ', 2).split(u'|');
    ASSERT_EQ(fields.size(), 5) << line.toStdString();
    // The U+202E is gone in both cases. With markup each special character is escaped once: "<"
    // becomes "&lt;" and "&" becomes "&amp;".
    EXPECT_EQ(fields[2], markup ? QStringLiteral("&lt;b&gt;Q&amp;A&lt;b&gt; gnp.exe") : QStringLiteral("<b>Q&A<b> gnp.exe"));
}

// The generator gives the suffixes "plain" and "markup" in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Servers, SaveNotificationBody, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return std::string(i.param ? "markup" : "plain"); });

INSTANTIATE_TEST_SUITE_P(Preference, SaveNotificationE2E,
                         testing::Values(Case{"on_by_default", true}, Case{"switched_off", false}),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
