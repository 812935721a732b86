// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ImageFile.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives ImageFile's naming, exclusive creation, folder making, error explaining and replacing in
// real temporary directories, then checks both the returned outcome and what is left on disk.
// ImageFile takes a FileOps object for its system calls, so the subclasses here override a few of
// them to stage a race, a missing ability, a short write or a fault, and pass the rest to the real
// calls. Those objects keep state between calls (a one-shot racer, call counters), so a test makes
// its own. The naming tests also depend on the process environment: a locale with non-Latin digits
// and a fixed time zone.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a comparison with expected non-empty bytes
    // fails normally. It cannot tell a missing file from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The ASSERT needs a void function and, when it fails, leaves only this helper: the calling test
// is marked failed but runs on. The data reaches the disk when f goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList entries(const QString &dir)
{
    // Hidden and System entries are listed too, so a leftover temporary with a dot name or a
    // dangling link would show up and fail the tests that compare the whole folder.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray pictureBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes; the i / 251 term shifts it, so blocks differ. Byte 0 is
    // 0, while byte 256 is (1792 + 1) & 0xff = 1. A chunk that is lost, doubled or written at the
    // wrong offset therefore changes the comparison.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// ---- names -------------------------------------------------------------------------------

struct NameCase {
    const char *name;
    QDateTime when;
    const char *expected;
};

class DefaultName : public testing::TestWithParam<NameCase> {
protected:
    void SetUp() override
    {
        // The test runs with LANG=ar_EG.UTF-8: make sure that locale really writes other digits,
        // or the case proves nothing. The application default is Arabic too.
        ASSERT_NE(QLocale::system().toString(5), QStringLiteral("5")) << "the test needs a non-Latin locale";
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    }
    // The default locale belongs to the whole process. This runs even when the assertion in SetUp
    // fails, so later tests do not inherit Arabic.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(DefaultName, UsesLocalTimeAndAsciiDigits)
{
    EXPECT_EQ(ImageFile::defaultName(GetParam().when).toStdString(), GetParam().expected);
}

// A QDateTime without a zone is local time, so only the UTC case is shifted. The December case
// shows that the year keeps its leading zero (2009 gives 09) and that the hour is not folded to
// twelve. The lambda turns the name field into the test name, for which gtest wants only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultName,
    testing::Values(
        NameCase{"morning", QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)), "merrow-250314-093005.png"},
        NameCase{"lateEveningTwentyFourHourClock", QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)),
                 "merrow-091231-235959.png"},
        // TZ=ICT-7: 02:30:05 UTC is 09:30:05 local, and the name is in local time.
        NameCase{"utcTimeShownLocal", QDateTime(QDate(2025, 3, 14), QTime(2, 30, 5), QTimeZone::utc()),
                 "merrow-250314-093005.png"}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

TEST(NumberedName, PutsTheNumberBeforeTheExtension)
{
    const QString base = QStringLiteral("merrow-250314-093005.png");
    // Number 1 stands for the plain name, so the first suffix ever seen is -2.
    EXPECT_EQ(ImageFile::numberedName(base, 1), base);
    EXPECT_EQ(ImageFile::numberedName(base, 2), QStringLiteral("merrow-250314-093005-2.png"));
    EXPECT_EQ(ImageFile::numberedName(base, 13), QStringLiteral("merrow-250314-093005-13.png"));
}

// ---- exclusive creation -------------------------------------------------------------------

// The ways a save can take, from the best to the last resort; a file system that lacks one
// answers as the real ones do, and the save goes on to the next.
enum class Way { unnamed, renameNoReplace, link, inPlace };

// Another program that writes the very file a save is about to create, between the moment
// the name looked free and the create (or the rename, or the link). It can also take away
// the file system's abilities, so each way of saving is tried.
class RacingOps : public FileOps {
public:
    QString racer; // written once, just before the first create of this path
    QByteArray racerData = "somebody else's picture";
    Way way = Way::unnamed;
    // Left empty, it switches the watching off.
    QString folder;                // watched during writes
    QStringList namedWhileWriting; // final names seen in folder while data was being written

    int open(const char *path, int flags, mode_t mode) override
    {
        // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; a mere non-zero
        // test would also catch an ordinary open of a directory.
        if ((flags & O_TMPFILE) == O_TMPFILE && way != Way::unnamed) {
            errno = EOPNOTSUPP;
            return -1;
        }
        // The rival file is written directly before the real call, too late for an earlier look at
        // the name to notice it. Only the call's own refusal to overwrite can save that file.
        race(path);
        return FileOps::open(path, flags, mode);
    }
    int renameNoReplace(const char *from, const char *to) override
    {
        // The ways form a ladder: link and inPlace both have to lose this call, while unnamed and
        // renameNoReplace keep it. EINVAL is what Linux answers when a file system does not know
        // the no-replace flag.
        if (way == Way::link || way == Way::inPlace) {
            errno = EINVAL;
            return -1;
        }
        race(to);
        return FileOps::renameNoReplace(from, to);
    }
    int link(const char *from, const char *to) override
    {
        if (way == Way::inPlace) {
            // EPERM is the answer of a file system without hard links.
            errno = EPERM;
            return -1;
        }
        race(to);
        return FileOps::link(from, to);
    }
    ssize_t write(int fd, const void *data, size_t size) override
    {
        // The folder is listed before the data is passed on, so a name counts if it exists while
        // bytes are still to come. Hidden files are not listed here.
        if (!folder.isEmpty())
            for (const QString &name : QDir(folder).entryList({QStringLiteral("merrow-*")}, QDir::Files))
                if (!namedWhileWriting.contains(name))
                    namedWhileWriting << name;
        // The cap forces several looks at the folder: 40,000 bytes need at least ten writes of
        // 4096.
        return FileOps::write(fd, data, std::min<size_t>(size, 4096));
    }

private:
    void race(const char *path)
    {
        // The paths are compared as text, so racer must be spelled exactly as the save spells it:
        // folder, one slash, name.
        if (!racer.isEmpty() && QFile::decodeName(path) == racer) {
            // A plain QFile bypasses the overridden calls, so the rival neither triggers another
            // race nor appears as a write of the save. It is closed at the end of this block,
            // before the real call goes ahead.
            QFile f(racer);
            if (f.open(QIODevice::WriteOnly))
                f.write(racerData);
            // Cleared so that the race happens once; the next candidate name, -2, then meets no
            // rival.
            racer.clear();
        }
    }
};

class CreateNew : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each starts with an empty folder that is
    // removed with it.
    QTemporaryDir dir;
    const QString name = QStringLiteral("merrow-250314-093005.png");
    QString at(const QString &file) const { return dir.path() + QLatin1Char('/') + file; }
};

TEST_F(CreateNew, FileAppearingJustBeforeTheCreateIsNotClobbered)
{
    RacingOps ops;
    ops.racer = at(name);
    const QByteArray data = pictureBytes(5000);

    const ImageFile::Outcome out = ImageFile::createNew(dir.path(), name, data, ops);

    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    // The first name was free when the save began, so the -2 comes from the refused attempt and
    // not from a listing.
    EXPECT_EQ(out.path, at(QStringLiteral("merrow-250314-093005-2.png")));
    EXPECT_EQ(readAll(at(name)), ops.racerData);
    EXPECT_EQ(readAll(out.path), data);
}

TEST_F(CreateNew, TakenNamesAndLinksAreSkipped)
{
    writeFile(at(name), "first");
    // A dangling link must not be followed to create a file elsewhere.
    ASSERT_EQ(::symlink(qPrintable(at(QStringLiteral("elsewhere.png"))),
                        qPrintable(at(QStringLiteral("merrow-250314-093005-2.png")))),
              0);

    // An existence check that follows links reports the dangling -2 link as free, so that name has
    // to be refused when the file is created there. Getting -3 shows that both the real file and
    // the link were skipped.
    const ImageFile::Outcome out = ImageFile::createNew(dir.path(), name, "third");

    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(out.path, at(QStringLiteral("merrow-250314-093005-3.png")));
    EXPECT_EQ(readAll(at(name)), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("elsewhere.png"))));
}

struct WayCase {
    const char *name;
    Way way;
};

class CreateNewWay : public testing::TestWithParam<WayCase> {};

// Whatever way the file system allows, a taken name is skipped, the other file is kept, and
// (except in the last resort) no file is under a final name before it is complete, so a crash
// leaves none half-written. No temporary file stays behind.
TEST_P(CreateNewWay, NeverReplacesAndNamesOnlyCompleteFiles)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("merrow-250314-093005.png");
    const QString first = dir.path() + QLatin1Char('/') + name;
    const QString second = dir.path() + QStringLiteral("/merrow-250314-093005-2.png");
    RacingOps ops;
    ops.way = GetParam().way;
    // With a rival on the first name, each way has to lose once and then succeed with the second
    // name.
    ops.racer = first;
    ops.folder = dir.path();
    const QByteArray data = pictureBytes(40'000);

    const ImageFile::Outcome out = ImageFile::createNew(dir.path(), name, data, ops);

    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(out.path, second);
    EXPECT_EQ(readAll(first), ops.racerData);
    EXPECT_EQ(readAll(second), data);
    // The -2 name sorts first because '-' comes before '.' in character order. Comparing the whole
    // listing also proves that no temporary is left.
    EXPECT_EQ(entries(dir.path()), QStringList({QStringLiteral("merrow-250314-093005-2.png"), name}));
    // In place, the rival strikes at the create, before the first write, so its name is recorded
    // as well; hence contains and not equality. In the other ways it strikes at the rename or
    // link, after the data is written, so the list must stay empty.
    if (GetParam().way == Way::inPlace)
        EXPECT_TRUE(ops.namedWhileWriting.contains(QStringLiteral("merrow-250314-093005-2.png")));
    else
        EXPECT_EQ(ops.namedWhileWriting, QStringList()) << "a final name existed while the data was written";
}

INSTANTIATE_TEST_SUITE_P(Ways, CreateNewWay,
                         testing::Values(WayCase{"unnamedFileLinkedIn", Way::unnamed},
                                         WayCase{"temporaryRenamedWithoutReplacing", Way::renameNoReplace},
                                         WayCase{"temporaryLinked", Way::link},
                                         WayCase{"inPlaceAsTheLastResort", Way::inPlace}),
                         [](const testing::TestParamInfo<WayCase> &info) { return std::string(info.param.name); });

// A disk that takes at most 700 bytes per write and is interrupted now and then.
class ShortWriteOps : public FileOps {
public:
    int calls = 0;
    ssize_t write(int fd, const void *data, size_t size) override
    {
        // Calls 3, 6, 9 and so on fail without writing anything; the caller has to repeat the same
        // bytes.
        if (++calls % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return FileOps::write(fd, data, std::min<size_t>(size, 700));
    }
};

TEST_F(CreateNew, ShortAndInterruptedWritesStillWriteEverything)
{
    ShortWriteOps ops;
    const QByteArray data = pictureBytes(10'000);
    const ImageFile::Outcome out = ImageFile::createNew(dir.path(), name, data, ops);
    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(readAll(out.path), data);
    // 10,000 bytes at 700 a call take 15 successful writes, so more than 15 calls shows that
    // interrupted ones were repeated. With every third call interrupted, the fifteenth success is
    // call 22.
    EXPECT_GT(ops.calls, 15);
}

// Faults after the file exists: the half-written file must go.
class FailingOps : public FileOps {
public:
    enum class Fault { fullAfterFirstChunk, closeFails };
    explicit FailingOps(Fault f) : fault(f) {}
    Fault fault;
    int writes = 0;

    ssize_t write(int fd, const void *data, size_t size) override
    {
        // The counter moves only for this fault, because && stops early otherwise. The first call
        // sees 0 and writes up to 1000 bytes; the second sees 1 and fails, with 4000 of the 5000
        // bytes still unwritten.
        if (fault == Fault::fullAfterFirstChunk && writes++ > 0) {
            errno = ENOSPC;
            return -1;
        }
        return FileOps::write(fd, data, std::min<size_t>(size, 1000));
    }
    int close(int fd) override
    {
        // The descriptor is really closed before the error is reported, so the test leaks none and
        // the caller must not close it again. errno is set afterwards because the real close may
        // change it.
        FileOps::close(fd);
        if (fault == Fault::closeFails) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
};

struct FaultCase {
    const char *name;
    FailingOps::Fault fault;
    // A part of the expected error text, which must also contain the file name.
    const char *message;
};

class CreateNewFault : public testing::TestWithParam<FaultCase> {};

// Both faults strike when data has already been written, one between two writes and one when all
// bytes are out. The outcome must carry no path, and the folder must be empty again.
TEST_P(CreateNewFault, LeavesNoPartialFileAndSaysWhy)
{
    QTemporaryDir dir;
    FailingOps ops(GetParam().fault);
    const ImageFile::Outcome out =
        ImageFile::createNew(dir.path(), QStringLiteral("merrow-250314-093005.png"), pictureBytes(5000), ops);
    EXPECT_FALSE(out.ok());
    EXPECT_TRUE(out.path.isEmpty());
    EXPECT_TRUE(out.error.contains(QLatin1String(GetParam().message))) << out.error.toStdString();
    EXPECT_TRUE(out.error.contains(QStringLiteral("merrow-250314-093005.png"))) << out.error.toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CreateNewFault,
    testing::Values(FaultCase{"diskFullMidway", FailingOps::Fault::fullAfterFirstChunk,
                              "No space left on device"},
                    FaultCase{"closeReportsIoError", FailingOps::Fault::closeFails, "Input/output error"}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

// ---- folders ------------------------------------------------------------------------------

TEST(MakeFolder, CreatesMissingParentsAndAcceptsAnExistingFolder)
{
    QTemporaryDir dir;
    const QString deep = dir.path() + QStringLiteral("/Pictures/Annotated/2025");
    EXPECT_EQ(ImageFile::makeFolder(deep), std::nullopt);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // An empty optional means success, so asking again for a folder that is already there is no
    // error.
    EXPECT_EQ(ImageFile::makeFolder(deep), std::nullopt);
}

TEST(MakeFolder, FileInTheWayIsAnErrorThatNamesTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Pictures");
    writeFile(file, "not a folder");
    // The obstacle is the target itself, its parent, or two levels up. In all three cases where
    // names the file and folder keeps the path that was asked for.
    for (const QString &target : {file, file + QStringLiteral("/Annotated"), file + QStringLiteral("/a/b")}) {
        const std::optional<SaveFailure> error = ImageFile::makeFolder(target);
        ASSERT_TRUE(error.has_value()) << target.toStdString();
        EXPECT_TRUE(error->detail.startsWith(QStringLiteral("cannot create folder ") + target))
            << error->detail.toStdString();
        // For the file itself a bare mkdir would report "File exists"; the message is expected to
        // give the real obstacle.
        EXPECT_TRUE(error->detail.endsWith(QStringLiteral("Not a directory"))) << error->detail.toStdString();
        EXPECT_EQ(error->cause, SaveFailure::Cause::notAFolder);
        EXPECT_EQ(error->where, file);
        EXPECT_EQ(error->folder, target);
    }
}

TEST(MakeFolder, DanglingLinkIsNamedAsSuch)
{
    QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/Shots");
    const QString gone = dir.path() + QStringLiteral("/gone/away");
    ASSERT_EQ(::symlink(qPrintable(gone), qPrintable(link)), 0);
    // The link itself, and a folder below it.
    for (const QString &target : {link, link + QStringLiteral("/Annotated")}) {
        const std::optional<SaveFailure> error = ImageFile::makeFolder(target);
        ASSERT_TRUE(error.has_value());
        // The three-argument arg() fills all places in one pass, so a percent sign inside a path
        // is not taken for another place.
        EXPECT_EQ(error->detail, QStringLiteral("cannot create folder %1: %2 is a link to %3, which does not exist")
                                     .arg(target, link, gone));
        EXPECT_EQ(error->cause, SaveFailure::Cause::danglingLink);
        EXPECT_EQ(error->where, link);
        EXPECT_EQ(error->linkTarget, gone);
    }
    // Making the folder through the link would have created it somewhere the user did not name.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// A link that leads back to itself, directly or through another one, is no dangling link:
// the folder it should hold cannot exist, and the link is named.
TEST(MakeFolder, ALinkInACircleIsNamedAsSuch)
{
    QTemporaryDir dir;
    const QString self = dir.path() + QStringLiteral("/Self");
    const QString a = dir.path() + QStringLiteral("/A"), b = dir.path() + QStringLiteral("/B");
    ASSERT_EQ(::symlink(qPrintable(self), qPrintable(self)), 0);
    // symlink() does not need its target to exist, so A can point to B before B is made.
    ASSERT_EQ(::symlink(qPrintable(b), qPrintable(a)), 0);
    ASSERT_EQ(::symlink(qPrintable(a), qPrintable(b)), 0);
    // The last case enters the circle at A and goes two levels further; the link named is the one
    // on the requested path, not B.
    for (const auto &[target, link] : {std::pair{self, self}, std::pair{self + QStringLiteral("/Annotated"), self},
                                       std::pair{a + QStringLiteral("/x/y"), a}}) {
        const std::optional<SaveFailure> error = ImageFile::makeFolder(target);
        ASSERT_TRUE(error.has_value()) << target.toStdString();
        EXPECT_EQ(error->cause, SaveFailure::Cause::linkLoop) << error->detail.toStdString();
        EXPECT_EQ(error->where, link);
        EXPECT_FALSE(error->detail.contains(QStringLiteral("does not exist"))) << error->detail.toStdString();
    }
}

// What a full disk, a read-only one and a refused permission name: the nearest folder that
// exists, which is where the user has to look.
TEST(Explain, DiskErrorsNameTheNearestExistingFolder)
{
    QTemporaryDir dir;
    // Neither Pictures nor Annotated is created, so the nearest existing folder is two levels up,
    // the temporary directory itself.
    const QString folder = dir.path() + QStringLiteral("/Pictures/Annotated");
    for (const auto &[err, cause] : {std::pair{ENOSPC, SaveFailure::Cause::full}, std::pair{EDQUOT, SaveFailure::Cause::full},
                                     std::pair{EROFS, SaveFailure::Cause::readOnly},
                                     std::pair{EACCES, SaveFailure::Cause::denied},
                                     std::pair{EIO, SaveFailure::Cause::other}}) {
        const SaveFailure f = ImageFile::explain(folder, err, QStringLiteral("detail"));
        EXPECT_EQ(f.cause, cause) << err;
        // Only causes tied to a place on the disk are traced upwards; for any other error where
        // stays the requested folder.
        EXPECT_EQ(f.where, cause == SaveFailure::Cause::other ? folder : dir.path()) << err;
        EXPECT_EQ(f.folder, folder);
        // strerrordesc_np gives the untranslated description, so the comparison does not depend on
        // the locale.
        EXPECT_EQ(f.reason, QString::fromUtf8(strerrordesc_np(err)));
        EXPECT_EQ(f.detail, QStringLiteral("detail"));
    }
}

TEST(Replace, MissingFolderIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/gone/shot.png");
    // Unlike makeFolder, replacing creates no parents: a missing folder is an error that names it.
    const ImageFile::Outcome out = ImageFile::replace(path, "png");
    EXPECT_EQ(out.error, QStringLiteral("cannot write %1: the folder %2 does not exist")
                             .arg(path, dir.path() + QStringLiteral("/gone")));
}

// ---- replacing a chosen file --------------------------------------------------------------

TEST(Replace, ReplacesTheChosenFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/chosen.png");
    writeFile(path, "old picture");
    // A mode unlike the usual 0644 of a new file or 0600 of a temporary one, so it can only come
    // from the old file.
    ASSERT_EQ(::chmod(qPrintable(path), 0640), 0);

    const ImageFile::Outcome out = ImageFile::replace(path, "new picture");

    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("new picture"));
    struct stat info;
    ASSERT_EQ(::stat(qPrintable(path), &info), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("chosen.png")});
}

TEST(Replace, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/chosen.png");
    writeFile(path, "old picture");
    FailingOps ops(FailingOps::Fault::fullAfterFirstChunk);

    const ImageFile::Outcome out = ImageFile::replace(path, pictureBytes(5000), ops);

    EXPECT_FALSE(out.ok());
    EXPECT_TRUE(out.error.startsWith(QStringLiteral("cannot write ") + path)) << out.error.toStdString();
    EXPECT_TRUE(out.error.endsWith(QStringLiteral("No space left on device"))) << out.error.toStdString();
    // The first 1000 bytes were written before the failure, so the old content survives only if
    // they went somewhere other than the chosen file.
    EXPECT_EQ(readAll(path), QByteArray("old picture"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("chosen.png")});
}

} // namespace
