// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Preferences.h"
#include "notices/NoticeCenter.h"
#include "notices/NoticeDownloadSettings.h"

#include "PreferencesFile.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using PreferencesTest = PreferencesFileTest;

// Checks a settings store by what survives in its file and by what it reports. Tests put bytes or
// values at the fixture's path, open a Preferences object on it and read typed getters, where a
// missing or unusable value is an empty optional and outputDir() falls back to defaultOutputDir().
// Opening the object is also when an oversized file is moved aside, so a test must write its file
// before constructing one. Problems reach the test through a handler set after construction, which
// collects them in a list to be counted.
TEST_F(PreferencesTest, ValuesRoundTripWithTheirTypes)
{
    {
        // The inner scope ends the writing object before the second one opens the same path, so
        // the checks below run on an object that never saw the setters.
        Preferences p(path());
        // 4294967295 is 2^32 - 1, too large for a signed 32-bit int, so a narrowing on the way in
        // or out would change it.
        p.setInteger(PrefKey::hotkeyCode, 4294967295LL);
        p.setBoolean(PrefKey::systemShortcutRestored, true);
        p.setString(PrefKey::legalSeenVersion, QStringLiteral("1.0"));
        p.setStringList(PrefKey::noticesRead, {QStringLiteral("a")});
        // The length is given because the bytes hold a NUL: 12 of JSON, a newline, the NUL and a z
        // make 15. Without it the array would end at the NUL and lose the last two.
        p.setData(PrefKey::noticesCache, QByteArray("[{\"id\":\"x\"}]\n\0z", 15));
        p.setDate(PrefKey::noticesLastCheck, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
        p.setFolderUrl(PrefKey::saveAsDir, QUrl::fromLocalFile(QStringLiteral("/tmp/Ảnh chụp")));
    }
    Preferences p(path());
    EXPECT_EQ(p.integer(PrefKey::hotkeyCode), 4294967295LL);
    EXPECT_EQ(p.boolean(PrefKey::systemShortcutRestored), true);
    EXPECT_EQ(p.string(PrefKey::legalSeenVersion), QStringLiteral("1.0"));
    EXPECT_EQ(p.stringList(PrefKey::noticesRead), QStringList{QStringLiteral("a")});
    EXPECT_EQ(p.data(PrefKey::noticesCache), QByteArray("[{\"id\":\"x\"}]\n\0z", 15));
    EXPECT_EQ(p.date(PrefKey::noticesLastCheck), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    EXPECT_EQ(p.folderUrl(PrefKey::saveAsDir)->toLocalFile(), QStringLiteral("/tmp/Ảnh chụp"));

    // The file stays readable: the folder is a file URL, the date an ISO 8601 string.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Only the ASCII start of the folder is looked for, which leaves open how the accented letters
    // and the space are spelled in the file.
    EXPECT_TRUE(text.contains(QStringLiteral("file:///tmp/"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026-03-04T05:06:07Z"))) << text.toStdString();
}

TEST_F(PreferencesTest, WrongTypesReadAsAbsentAndOutputDirFallsBack)
{
    // Each line stores text that its getter can't convert. 12x begins with digits, so it tells a
    // parse of the whole value from one that stops at the first bad character, and the https
    // address is a valid URL that names no local folder.
    writeFile("[General]\n"
              "hotkey.code=abc\n"
              "hotkey.mods=12x\n"
              "outputDir=42\n"
              "systemShortcutRestored=maybe\n"
              "notices.lastCheck=yesterday\n"
              "saveAs.dir=https://example.com/folder\n");
    Preferences p(path());
    // contains() answers for the key alone: it is true here although integer() finds nothing
    // usable under the same key.
    EXPECT_TRUE(p.contains(PrefKey::hotkeyCode));
    EXPECT_EQ(p.integer(PrefKey::hotkeyCode), std::nullopt);
    EXPECT_EQ(p.integer(PrefKey::hotkeyMods), std::nullopt);
    EXPECT_EQ(p.boolean(PrefKey::systemShortcutRestored), std::nullopt);
    EXPECT_EQ(p.date(PrefKey::noticesLastCheck), std::nullopt);
    EXPECT_EQ(p.folderUrl(PrefKey::saveAsDir), std::nullopt);
    // None of the lines above belongs to this key, so this is the plain missing case beside the
    // badly typed ones.
    EXPECT_EQ(p.data(PrefKey::noticesCache), std::nullopt);
    EXPECT_EQ(outputDir(p), defaultOutputDir());
}

// A file:// address names a folder of this machine only without a host or with localhost.
TEST_F(PreferencesTest, FolderOfAnotherMachineIsRefused)
{
    // An empty path means the address must be refused. The upper-case row holds because host names
    // compare without regard to case.
    const struct {
        const char *stored;
        std::optional<QString> path;
    } cases[] = {
        {"file:///home/a/Shots", QStringLiteral("/home/a/Shots")},
        {"file://localhost/home/a/Shots", QStringLiteral("/home/a/Shots")},
        {"file://LOCALHOST/home/a/Shots", QStringLiteral("/home/a/Shots")},
        {"file://otherhost/share", std::nullopt},
        {"file://192.168.1.5/share", std::nullopt},
    };
    for (const auto &c : cases) {
        writeFile(QByteArray("[General]\noutputDir=") + c.stored + "\n");
        Preferences p(path());
        const std::optional<QUrl> url = p.folderUrl(PrefKey::outputDir);
        // The URL is turned into an optional path so that a refusal compares equal to an empty
        // expectation. QUrl::toLocalFile() would give //otherhost/share for the fourth row, so the
        // refusal has to come from folderUrl() itself.
        EXPECT_EQ(url ? std::optional<QString>(url->toLocalFile()) : std::nullopt, c.path) << c.stored;
        EXPECT_EQ(outputDir(p), c.path.value_or(defaultOutputDir())) << c.stored;
    }
}

// ---- problems the user hears about --------------------------------------------------------

TEST_F(PreferencesTest, FilePastTheLimitIsSetAsideUnreadAndSaidOnce)
{
    // A valid setting comes first, so reading even the start of the file would give /tmp/Shots
    // instead of the default checked below. These 38 bytes plus maxFileSize bytes of filler put
    // the file 38 bytes over the limit.
    QByteArray huge = "[General]\noutputDir=file:///tmp/Shots\n";
    huge += QByteArray(int(Preferences::maxFileSize), 'j');
    writeFile(huge);
    Preferences p(path());
    QList<PreferencesProblem> heard;
    p.setProblemHandler([&](const PreferencesProblem &problem) { heard << problem; });

    ASSERT_EQ(heard.size(), 1) << "a problem met before the handler was set is handed over";
    EXPECT_EQ(heard[0].kind, PreferencesProblem::Kind::setAside);
    EXPECT_TRUE(heard[0].logLine.startsWith(QStringLiteral("preferences: ") + path())) << heard[0].logLine.toStdString();
    EXPECT_TRUE(heard[0].logLine.contains(QStringLiteral("set aside as ") + path() + QStringLiteral(".bad")));
    EXPECT_EQ(outputDir(p), defaultOutputDir()) << "nothing of the big file is read";
    QFile aside(path() + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), huge);
    // Writes go to a fresh file, and the store works as usual.
    p.setString(PrefKey::legalSeenVersion, QStringLiteral("1"));
    // The second object opens the path while p is still alive, so the value has to be visible to
    // others without waiting for p to be destroyed.
    EXPECT_EQ(Preferences(path()).string(PrefKey::legalSeenVersion), QStringLiteral("1"));
    EXPECT_EQ(heard.size(), 1);
}

// A second and a third big file go beside the first one under numbered names: nothing set
// aside earlier is replaced.
TEST_F(PreferencesTest, FilesSetAsideAgainGetNumberedNamesAndNoneIsReplaced)
{
    QStringList expected;
    for (int run = 1; run <= 3; ++run) {
        // The run number near the start marks each file, so the second loop can tell which content
        // ended up under which name.
        QByteArray huge = "[General]\nrun=" + QByteArray::number(run) + "\n";
        huge += QByteArray(int(Preferences::maxFileSize), 'j');
        writeFile(huge);
        Preferences p(path());
        QList<PreferencesProblem> heard;
        p.setProblemHandler([&](const PreferencesProblem &problem) { heard << problem; });
        // The first file gets the bare suffix and numbering starts at 2: .bad, .bad-2, .bad-3.
        const QString aside = path() + (run == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad-%1").arg(run));
        ASSERT_EQ(heard.size(), 1);
        EXPECT_TRUE(heard[0].logLine.contains(QStringLiteral("set aside as ") + aside)) << heard[0].logLine.toStdString();
        expected << aside;
    }
    // The files are read only after all three runs; if a later run had replaced an earlier file,
    // that file would show the wrong number here.
    for (int run = 1; run <= 3; ++run) {
        QFile f(expected[run - 1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << expected[run - 1].toStdString();
        // The expected start is 15 bytes long, so 20 bytes are enough and the filler need not be
        // loaded.
        EXPECT_TRUE(f.read(20).startsWith("[General]\nrun=" + QByteArray::number(run))) << run;
    }
}

TEST_F(PreferencesTest, FileAtTheLimitIsRead)
{
    QByteArray full = "[General]\noutputDir=file:///tmp/Shots\nx=";
    // The filler is shortened by what is already there, which makes the file exactly maxFileSize
    // bytes. The limit is therefore inclusive: only a larger file is set aside.
    full += QByteArray(int(Preferences::maxFileSize) - full.size(), 'j');
    writeFile(full);
    Preferences p(path());
    EXPECT_EQ(outputDir(p), QStringLiteral("/tmp/Shots"));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".bad")));
}

// The largest file the program wrote itself must stay under the limit, so that a list an
// earlier version kept there can still move to its own cache file: a feed at the download
// cap, of notices whose texts are plain strings (kept for both languages) in Vietnamese and
// backslashes, cached and all marked read. The file is just over 1 MB.
TEST_F(PreferencesTest, TheProgramsOwnLargestFileIsNotSetAside)
{
    // Backslashes and quotes, escaped once in the feed, are escaped again in the cache and
    // again in the file: such a feed grows about fourfold.
    QByteArray text = QStringLiteral("Sửa lỗi chụp màn hình thứ hai; “trích dẫn” và ").toUtf8() +
                      QByteArray(600, '\\') + QByteArray(20, '"');
    // Backslashes must be doubled before quotes are escaped. In the other order the backslash
    // added in front of each quote would be doubled too, and the quote would end the JSON string
    // early.
    text.replace("\\", "\\\\").replace("\"", "\\\"");
    QByteArray feed = R"({"version": 1, "notices": [)";
    QByteArray element;
    for (int i = 0;; ++i) {
        element = (i ? "," : "") + QByteArray(R"({"id":"id)") + QByteArray::number(i) +
                  R"(","date":"2026-03-11","products":["tsel"],"title":")" + text + R"(","body":")" + text +
                  R"(","url":"https://orvane.example/)" + QByteArray::number(i) + R"("})";
        // The 2 reserves room for the closing ]} added after the loop, so the finished feed still
        // fits in maxBytes. This break is the loop's only way out.
        if (feed.size() + element.size() + 2 > NoticeDownloadSettings{}.maxBytes)
            break;
        feed += element;
    }
    feed += "]}";
    ASSERT_LE(feed.size(), NoticeDownloadSettings{}.maxBytes);
    const std::optional<QList<AppNotice>> notices = NoticeCenter::parse(feed);
    ASSERT_TRUE(notices.has_value());
    const QList<AppNotice> kept = NoticeCenter::filter(*notices, NoticeCenter::thisProduct);
    QStringList ids;
    for (const AppNotice &n : kept)
        ids << n.id;
    {
        Preferences p(path());
        p.setData(PrefKey::noticesCache, NoticeCenter::encodeCache(kept));
        p.setStringList(PrefKey::noticesRead, ids);
        p.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(QStringLiteral("/tmp/Ảnh chụp")));
    }
    // The size is taken after the writing object's scope has ended, so it covers the cache, the
    // list of read ids and the folder together.
    const qint64 size = QFileInfo(path()).size();
    EXPECT_LT(size, Preferences::maxFileSize) << size << " bytes";
    // Opening the file again is what would set it aside, so the check for a .bad file has to
    // follow this line.
    Preferences again(path());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".bad")));
    EXPECT_EQ(again.stringList(PrefKey::noticesRead).size(), ids.size());
}

// A folder where the preferences' folder should be: nothing can be written, whoever runs this.
TEST_F(PreferencesTest, WriteThatCannotBeKeptIsSaidOnceWithItsCause)
{
    writeFile("not a folder");
    // path() is a regular file, so a path below it fails with "Not a directory", the cause
    // expected in the log line. Removing permissions instead would not stop a privileged user.
    const QString blocked = path() + QStringLiteral("/Tessel.conf");
    Preferences p(blocked);
    QList<PreferencesProblem> heard;
    p.setProblemHandler([&](const PreferencesProblem &problem) { heard << problem; });
    EXPECT_TRUE(heard.isEmpty()) << "nothing to read is not a problem";

    // Two settings are changed and neither can be written, yet one report is expected: the second
    // failure must stay silent.
    p.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(QStringLiteral("/tmp/Chosen")));
    p.setString(PrefKey::legalSeenVersion, QStringLiteral("1"));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].kind, PreferencesProblem::Kind::unwritable);
    EXPECT_EQ(heard[0].logLine, QStringLiteral("preferences: cannot write %1: Not a directory; settings "
                                               "changed now are lost at quit")
                                    .arg(blocked));
    // The session still has the value.
    EXPECT_EQ(outputDir(p), QStringLiteral("/tmp/Chosen"));
}

TEST_F(PreferencesTest, CorruptOrUnreadableFileGivesDefaults)
{
    static const char garbage[] = "\xff\xfe[[[General\n=\n\0\0garbage";
    // sizeof minus 1 drops just the terminator the compiler adds and keeps the two NULs inside the
    // text, where a length found by strlen would stop.
    writeFile(QByteArray(garbage, sizeof garbage - 1));
    {
        Preferences p(path());
        EXPECT_EQ(p.integer(PrefKey::hotkeyCode), std::nullopt);
        EXPECT_EQ(outputDir(p), defaultOutputDir());
    }
    // A user whose privileges override file modes can still read the file, but it holds the same
    // garbage, so the default is expected either way.
    QFile::setPermissions(path(), QFileDevice::Permissions());
    Preferences p(path());
    EXPECT_EQ(outputDir(p), defaultOutputDir());
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(PreferencesTest, OutputDirDefaultsToAnnotatedInPicturesAndKeepsADeletedFolder)
{
    Preferences p(path());
    EXPECT_EQ(outputDir(p), QDir::homePath() + QStringLiteral("/Pictures/Annotated"));

    // Neither this folder nor its parent is created, so outputDir() has to return the stored path
    // without testing that it exists.
    const QString gone = dir.filePath(QStringLiteral("deleted/later"));
    p.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(gone));
    EXPECT_EQ(outputDir(p), gone);
    EXPECT_FALSE(QDir(gone).exists()); // reading never creates it
}

} // namespace
