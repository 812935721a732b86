// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Log.h"
#include "platform/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises XdgAutostart, which switches start at login on and off by writing or removing a
// desktop entry, here inside a temporary folder. Exec values are checked both literally and by
// parsing them back as a launcher would. The entry on disk is the only state: toggle() returns
// whether the item is on afterwards, so a failed change shows as the old state plus one log line.
// The permission tests run in a child process whose exit code tells which step failed.
QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Counts over the whole log, which earlier tests may have written to, so callers compare with a
// count taken beforehand unless they start from an empty state folder.
int loginLogLines()
{
    return int(logText().count(QStringLiteral(" login item: ")));
}

// A file that cannot be opened reads as empty, so a missing entry and an empty one look alike
// here.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ASSERT_TRUE needs a void function, and on failure it leaves only this helper; the calling test
// carries on.
void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Reads an Exec value back as a desktop launcher does: the string escapes first, then the
// quoting, then %% as a literal percent. Returns the argument list.
QStringList launcherArguments(const QString &value)
{
    // First pass, the string escapes: \s is a space, \n a line break, and any other escaped
    // character stands for itself. A lone backslash at the very end is kept.
    QString s;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            s += n == QLatin1Char('s') ? QChar(' ') : n == QLatin1Char('n') ? QChar('\n') : n;
        } else {
            s += value[i];
        }
    }
    QStringList args;
    QString cur;
    // any records that an argument has begun. Testing cur for emptiness instead would lose an
    // argument written as "".
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            // Inside quotes a backslash takes the next character literally, so an escaped quote
            // does not end the argument, and spaces fall through to the last branch as ordinary
            // text.
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                cur += s[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('%') && i + 1 < s.size() && s[i + 1] == QLatin1Char('%'))
                cur += s[++i];
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(' ')) {
            // Several spaces in a row give no empty arguments, because any is still false after
            // the first.
            if (any)
                args << cur;
            cur.clear();
            any = false;
        } else if (c == QLatin1Char('%') && i + 1 < s.size() && s[i + 1] == QLatin1Char('%')) {
            cur += s[++i];
            any = true;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last argument has no space after it to close it.
    if (any)
        args << cur;
    return args;
}

struct ExecCase {
    const char *name;
    QString program;
    QString expected;
};

class ExecValueTest : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecValueTest, QuotesThePathSoItReadsBackUnchanged)
{
    const ExecCase &c = GetParam();
    const QString value = XdgAutostart::execValue(c.program);
    // The literal comparison pins the escaping itself; the round trip below shows that it means
    // the same path to a reader. The single-element list also fails if a space splits the path.
    EXPECT_EQ(value.toStdString(), c.expected.toStdString());
    EXPECT_EQ(launcherArguments(value), QStringList{c.program});
}

// Two layers of escaping add up. A quote in the path becomes \" by the quoting rule and then \\"
// by the string rule. A backslash doubles twice, so one in the path is four in the entry: the
// reader's first pass leaves two, the second one.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExecValueTest,
    testing::Values(
        ExecCase{"PlainPath", QStringLiteral("/usr/bin/tessel"), QStringLiteral("\"/usr/bin/tessel\"")},
        ExecCase{"Spaces", QStringLiteral("/opt/My Apps/tessel"), QStringLiteral("\"/opt/My Apps/tessel\"")},
        ExecCase{"QuoteDollarBacktick", QStringLiteral("/o/a\"b$c`d"),
                 QStringLiteral("\"/o/a\\\\\"b\\\\$c\\\\`d\"")},
        ExecCase{"Backslash", QStringLiteral("/o/a\\b"), QStringLiteral("\"/o/a\\\\\\\\b\"")},
        ExecCase{"PercentIsNotAFieldCode", QStringLiteral("/o/100%u"), QStringLiteral("\"/o/100%%u\"")},
        ExecCase{"Vietnamese", QStringLiteral("/home/tú/ứng dụng/tessel"),
                 QStringLiteral("\"/home/tú/ứng dụng/tessel\"")}),
    [](const testing::TestParamInfo<ExecCase> &info) { return std::string(info.param.name); });

TEST(ExecValueTest, RefusesALineBreakInThePath)
{
    // Each key of an entry takes one line, so a line break in the path would cut Exec short and
    // start a new line of the file. The refusal is an empty value.
    EXPECT_TRUE(XdgAutostart::execValue(QStringLiteral("/o/a\nb")).isEmpty());
}

// tmp must stay declared before item: members are built in that order, and item's initialiser
// calls dir(), which reads tmp. The autostart folder itself does not exist yet when a test begins.
class AutostartTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path() + QStringLiteral("/autostart"); }
    QString entry() const { return dir() + QStringLiteral("/tessel.desktop"); }
    XdgAutostart item{dir(), QStringLiteral("/opt/Tessel Beta/tessel")};
};

TEST_F(AutostartTest, ToggleWritesAndRemovesTheEntry)
{
    EXPECT_FALSE(item.isEnabled());
    const int before = loginLogLines();

    // This also has to create the autostart folder, since nothing before it did.
    EXPECT_TRUE(item.toggle());
    ASSERT_TRUE(QFile::exists(entry()));
    const QString text = readFile(entry());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    // The leading line break matters: "Exec=" alone would also match inside "TryExec=". Exec is
    // quoted because of the space, TryExec is the bare path.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Tessel Beta/tessel\"\n"))) << text.toStdString();
    // Once the program is gone, desktops skip the entry instead of starting nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("\nTryExec=/opt/Tessel Beta/tessel\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=org.merrow.tessel\n"))) << text.toStdString();

    EXPECT_FALSE(item.toggle());
    EXPECT_FALSE(QFile::exists(entry()));
    // Switching that succeeds adds nothing to the log.
    EXPECT_EQ(loginLogLines(), before);
}

// A launcher that a login session's PATH finds (a package's /usr/bin/tessel) is named by its
// name, so the entry holds no folder; one that PATH does not find, or finds another file of
// the same name, by its full path. TryExec names the same file either way.
TEST_F(AutostartTest, NamesTheLauncherByNameOnlyWherePathFindsThatFile)
{
    QTemporaryDir bin, elsewhere;
    auto executable = [](const QString &path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        // The execute permission is what lets a PATH search accept the file.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString onPath = executable(bin.filePath(QStringLiteral("tessel")));
    const QString other = executable(elsewhere.filePath(QStringLiteral("tessel")));

    const XdgAutostart::Command byName = XdgAutostart(dir(), onPath, {bin.path()}).command(onPath);
    EXPECT_EQ(byName.exec, QStringLiteral("tessel"));
    EXPECT_EQ(byName.tryExec, QStringLiteral("tessel"));

    // Only bin is on the PATH, so the bare name would start the file there and not this one. Both
    // keys therefore use the full path, escaped in Exec and raw in TryExec.
    const XdgAutostart::Command shadowed = XdgAutostart(dir(), other, {bin.path()}).command(other);
    EXPECT_EQ(shadowed.exec, XdgAutostart::execValue(other));
    EXPECT_EQ(shadowed.tryExec, other);

    XdgAutostart packaged(dir(), onPath, {bin.path()});
    ASSERT_TRUE(packaged.toggle());
    const QString text = readFile(entry());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=tessel\nTryExec=tessel\n"))) << text.toStdString();
}

// One object serves all the steps, so a remembered answer would fail as soon as the file changes
// beneath it.
TEST_F(AutostartTest, ReadsTheEntryBackEveryTime)
{
    QDir().mkpath(dir());
    writeFile(entry(), QStringLiteral("[Desktop Entry]\nType=Application\nExec=tessel\n"));
    EXPECT_TRUE(item.isEnabled());

    writeFile(entry(), QStringLiteral("[Desktop Entry]\nType=Application\nExec=tessel\nHidden=true\n"));
    EXPECT_FALSE(item.isEnabled());

    // Spaces around the equals sign are accepted, and Hidden counts only in the [Desktop Entry]
    // group: the true under the action group must not switch the entry off.
    writeFile(entry(), QStringLiteral("[Desktop Entry]\nHidden = false\n[Desktop Action X]\nHidden=true\n"));
    EXPECT_TRUE(item.isEnabled());

    QFile::remove(entry());
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(AutostartTest, SwitchingOnAHiddenEntryReplacesIt)
{
    QDir().mkpath(dir());
    writeFile(entry(), QStringLiteral("[Desktop Entry]\nExec=tessel\nHidden=true\n"));
    EXPECT_TRUE(item.toggle());
    // The hidden entry counted as off, so toggling switched it on by writing the file anew,
    // leaving no Hidden key behind.
    EXPECT_FALSE(readFile(entry()).contains(QStringLiteral("Hidden")));
}

TEST_F(AutostartTest, AFileInPlaceOfTheFolderFailsWithOneLogLine)
{
    // A plain file now holds the folder's path, so neither the folder nor an entry in it can be
    // created, even by root.
    writeFile(dir(), QStringLiteral("not a folder"));
    const int before = loginLogLines();
    EXPECT_FALSE(item.toggle());
    EXPECT_EQ(loginLogLines(), before + 1) << logText().toStdString();
}

// A read-only autostart folder. Root writes through folder permissions, so as root the
// check runs in a child process that has given up its privileges.
TEST_F(AutostartTest, ReadOnlyFolderLeavesItOffAndLogsOneLine)
{
    const QString stateDir = tmp.path() + QStringLiteral("/state");
    ASSERT_TRUE(QDir().mkpath(dir()));
    ASSERT_TRUE(QDir().mkpath(stateDir));
    // QTemporaryDir makes its folder for the owner alone. The unprivileged child needs to pass
    // through it to reach both subfolders.
    chmod(QFile::encodeName(tmp.path()).constData(), 0755);
    chmod(QFile::encodeName(stateDir).constData(), 0777);
    // Creating a file needs write permission on its folder, and 0555 gives that to nobody but
    // root.
    chmod(QFile::encodeName(dir()).constData(), 0555);

    auto check = [&] {
        // The group goes first: once the user ID is given up, the process may no longer change its
        // group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::_Exit(10);
        // The child may not be able to write to the usual state folder. This one starts empty, so
        // the log count can be compared with exactly 1.
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir));
        if (item.toggle())
            std::_Exit(11);
        if (QFile::exists(entry()))
            std::_Exit(12);
        if (loginLogLines() != 1)
            std::_Exit(13);
        // _Exit skips destructors, so the child does not delete the temporary folder the parent
        // still uses.
        std::_Exit(0);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

// An entry the user cannot remove stays enabled, and the menu shows it so.
TEST_F(AutostartTest, EntryThatCannotBeRemovedStaysOn)
{
    const QString stateDir = tmp.path() + QStringLiteral("/state");
    ASSERT_TRUE(QDir().mkpath(dir()));
    ASSERT_TRUE(QDir().mkpath(stateDir));
    // Written before the chmod below, after which the folder takes no new files.
    writeFile(entry(), QStringLiteral("[Desktop Entry]\nExec=tessel\n"));
    chmod(QFile::encodeName(tmp.path()).constData(), 0755);
    chmod(QFile::encodeName(stateDir).constData(), 0777);
    chmod(QFile::encodeName(dir()).constData(), 0555);

    auto check = [&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::_Exit(10);
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir));
        // Deleting a file needs write permission on its folder, not on the file, so the removal
        // fails and toggle() must answer that the item is still on.
        if (!item.toggle())
            std::_Exit(11);
        if (loginLogLines() != 1)
            std::_Exit(13);
        std::_Exit(0);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

} // namespace
