// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Checks that appLog writes whole, timestamped lines, also from two threads, and that a full log
// moves to a second file with .1 added to its name. The tests write through appLog and read both
// files back from disk with logLines(). The paths are fixed rather than per test, so SetUp removes
// both files first and the line counts below rely on that. A log that cannot be opened reads as an
// empty list.
QStringList logLines(const QString &path = appLogPath())
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Each line ends with a line break, so the split leaves an empty piece at the end that is not
    // a log line. The limit test's own files have no final break, and there nothing is removed.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString previousLog()
{
    return appLogPath() + QStringLiteral(".1");
}

class LogTest : public testing::Test {
protected:
    // remove() just returns false when a file is not there, which is normal for the first test.
    void SetUp() override
    {
        QFile::remove(appLogPath());
        QFile::remove(previousLog());
    }
};

TEST_F(LogTest, FirstLineCreatesTheFolderAndFileWithOneTimestampedLine)
{
    ASSERT_FALSE(QFileInfo::exists(appLogPath()));
    appLog(QStringLiteral("ready, screen recording granted=true"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    // The pattern covers the line from start to end: a date and time to the second, marked Z for
    // UTC, one blank, then the text unchanged.
    const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ ready, screen recording granted=true$"));
    EXPECT_TRUE(re.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

TEST_F(LogTest, LaterLinesAppendAndKeepEarlierContent)
{
    appLog(QStringLiteral("one"));
    appLog(QStringLiteral("hotkey ⌃⇧⌘2 failed (10)"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" one")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" hotkey ⌃⇧⌘2 failed (10)")));
}

TEST_F(LogTest, TwoThreadsLeaveWholeLinesNeverInterleaved)
{
    constexpr int perThread = 10000;
    // Each line is 60 copies of the thread's letter and a running number, so a piece of the other
    // thread's line inside it is easy to see.
    auto writer = [](char tag) {
        const QString body = QString(60, QLatin1Char(tag));
        for (int i = 0; i < perThread; ++i)
            appLog(body + QString::number(i));
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();

    // 20 000 lines are more than the limit: the first ones went to the previous log.
    const QStringList lines = logLines(previousLog()) + logLines();
    // The exact count shows that no line was lost when the log changed files while both threads
    // were writing.
    ASSERT_EQ(lines.size(), 2 * perThread);
    // The 60 letters must all be a or all be b. Neither letter occurs in the timestamp or the
    // number, so searching for an a tells which thread wrote the line.
    const QRegularExpression whole(QStringLiteral("^\\S+Z (a{60}|b{60})\\d+$"));
    int as = 0;
    for (const QString &l : lines) {
        ASSERT_TRUE(whole.match(l).hasMatch()) << l.toStdString();
        as += l.contains(QLatin1Char('a')) ? 1 : 0;
    }
    EXPECT_EQ(as, perThread);
}

TEST_F(LogTest, AtTheLimitTheLogMovesToItsPreviousNameAndStartsAfresh)
{
    // Exactly the limit, not one byte more: a file of this size must already be moved before the
    // next line is written.
    const QByteArray old(int(appLogLimit), 'x');
    for (const char *round : {"first", "second"}) {
        QFile f(appLogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The tail is cut by the length of the marker, so the size stays at the limit: 5 bytes of
        // x make room for "first". The marker later shows which round's file became the previous
        // log.
        f.write(old.left(old.size() - qsizetype(strlen(round))) + round);
        f.close();
        appLog(QStringLiteral("after ") + QLatin1String(round));
        // The previous log is replaced, so the two together stay near twice the limit.
        EXPECT_EQ(QFileInfo(previousLog()).size(), appLogLimit);
        EXPECT_TRUE(logLines(previousLog()).last().endsWith(QLatin1String(round)));
        const QStringList fresh = logLines();
        // The line that caused the move goes to the new file, and is the only one there.
        ASSERT_EQ(fresh.size(), 1);
        EXPECT_TRUE(fresh[0].endsWith(QStringLiteral(" after ") + QLatin1String(round)));
    }
    // Below the limit lines are appended as before.
    appLog(QStringLiteral("more"));
    // The two lines are "after second" from the last round and "more".
    EXPECT_EQ(logLines().size(), 2);
}

} // namespace
