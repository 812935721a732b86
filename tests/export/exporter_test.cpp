// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/Exporter.h"
#include "export/ImageMimeData.h"
#include "export/SaveSettings.h"

#include "TestMounts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Keeps the last item an export put on the clipboard and counts the replacements, so a test can
// tell an untouched clipboard from one that was set again.
class FakeClipboard : public Clipboard {
public:
    std::unique_ptr<QMimeData> contents;
    int replaced = 0;
    void setContents(QMimeData *data) override
    {
        // Takes ownership and deletes the previous item, so a pointer into contents does not
        // outlive the next export.
        contents.reset(data);
        ++replaced;
    }
};

// What happened, in order: "pop", "beep", "close", "dialog", "log".
using Journal = QStringList;

// Writes its sounds into the journal shared with the close, dialog and log callbacks, which is
// what lets a test check their order. It holds only a reference, so the journal has to outlive it.
class FakeSounds : public Sounds {
public:
    explicit FakeSounds(Journal &j) : journal(j) {}
    Journal &journal;
    void play(Sound sound) override { journal << (sound == Sound::pop ? "pop" : "beep"); }
    bool flush(int) override { return true; }
};

// A file that cannot be opened reads as empty. Comparing the result with a real PNG therefore
// fails for a missing file too.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed as well, so a leftover temporary file with a dot name would show up. The
// result is sorted by name, and a folder that does not exist gives an empty list.
QStringList files(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A picture of some size with a real PNG of it. Noise does not compress: 300 x 300 is about
// 270 KB.
Picture makePicture(int w = 160, int h = 120)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The seed comes from the size, for example 160 x 120 gives 160120, so the same size yields
    // the same pixels in every run.
    QRandomGenerator noise(w * 1000 + h);
    // The top byte of each pixel is forced to 0xff, since the noise would otherwise leave random
    // bits where RGB32 expects 0xff.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, noise.generate() | 0xff000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Picture{image, png};
}

// Wires an exporter to fakes and records what it does to them. The members are public because the
// setup functions of SaveFailureCase reach them from outside the class. Declaration order matters:
// home comes before prefs, which lives in it, journal before sounds, which refers to it, and
// picture before png.
class ExporterTest : public testing::Test {
public:
    QTemporaryDir home;
    Preferences prefs{home.path() + QStringLiteral("/Tessel.conf")};
    Journal journal;
    FakeClipboard clipboard;
    FakeSounds sounds{journal};
    QStringList logs;
    // A fixed clock makes file names predictable: 2025-03-14 09:30:05 becomes "250314-093005".
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5));
    // The save dialog: what it was asked, what it answers.
    QString dialogStart, dialogName;
    // Empty means the user cancelled the dialog.
    std::optional<QString> dialogAnswer;
    const Picture picture = makePicture();
    const QByteArray &png = picture.png;
    // Each call of Services::saved: the path and the pixels it was given.
    QList<std::pair<QString, QImage>> told;

    // Builds a new exporter on the same fakes at each call, so whatever carries over between two
    // calls went through prefs, the clipboard or the disk. The callbacks capture this fixture and
    // must not be called after it is gone.
    Exporter exporter()
    {
        Exporter::Services s;
        s.clipboard = &clipboard;
        s.sounds = &sounds;
        s.prefs = &prefs;
        s.now = [this] { return now; };
        // The text goes to logs for checking its wording, and a bare "log" to the journal for
        // checking its place in the order.
        s.log = [this](const QString &m) {
            logs << m;
            journal << "log";
        };
        // The question is recorded before the answer is returned, so dialogStart and dialogName
        // are valid for a cancelled dialog too.
        s.askSavePath = [this](const QString &start, const QString &name) {
            journal << "dialog";
            dialogStart = start;
            dialogName = name;
            return dialogAnswer;
        };
        // Copying a QImage shares its pixels, so the stored copy still points at the buffer the
        // exporter passed on. The tests compare that address.
        s.saved = [this](const QString &path, const Picture &p) { told.append({path, p.image}); };
        return Exporter(s);
    }
    Exporter::Close close()
    {
        return [this] { journal << "close"; };
    }
    void setOutputDir(const QString &dir)
    {
        prefs.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(dir));
    }
    QString output() const { return home.path() + QStringLiteral("/Pictures/Annotated"); }
    // Empty until something has been put on the clipboard.
    QByteArray clipboardPng() const
    {
        return clipboard.contents ? clipboard.contents->data(ImageMimeData::pngType) : QByteArray();
    }
};

TEST_F(ExporterTest, QuickSaveCopiesWritesAFileThenPopsAndCloses)
{
    // The folder and its parent do not exist yet: the save creates both.
    setOutputDir(output());

    const Exporter::QuickSave result = exporter().exportImage(picture, close());
    const std::optional<QString> &saved = result.file;

    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(result.failure.has_value());
    EXPECT_EQ(*saved, output() + QStringLiteral("/merrow-250314-093005.png"));
    EXPECT_EQ(readAll(*saved), png);
    // The exact listing also shows that no temporary file was left beside the picture.
    EXPECT_EQ(files(output()), QStringList{QStringLiteral("merrow-250314-093005.png")});
    ASSERT_EQ(clipboard.replaced, 1);
    EXPECT_EQ(clipboard.contents->formats(),
              (QStringList{QStringLiteral("image/png"), QStringLiteral("image/tiff")}));
    EXPECT_EQ(clipboardPng(), png);
    // The quick save closes the overlay last, once the file is written; save-as closes first.
    EXPECT_EQ(journal, (Journal{"pop", "close"}));
    // The file is announced with the picture's own pixels, not a decoded copy of the PNG.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].first, *saved);
    // Equal addresses prove that the pixels are shared, where equal contents would not.
    // constBits() is needed because bits() would detach the image and change the address.
    EXPECT_EQ(told[0].second.constBits(), picture.image.constBits());
}

// The clock stands still, so all ten saves want the same name. The first gets it plain and the
// others count from 2, ending in "-2" to "-10".
TEST_F(ExporterTest, TenQuickSavesInOneSecondLeaveTenFiles)
{
    setOutputDir(output());
    QStringList expected;
    for (int i = 1; i <= 10; ++i) {
        // Widths of 21 to 30 give each picture different bytes, so a save that overwrote an
        // earlier file or wrote the wrong picture would be noticed.
        const Picture data = makePicture(20 + i, 20);
        const std::optional<QString> saved = exporter().exportImage(data, close()).file;
        ASSERT_TRUE(saved.has_value()) << i;
        EXPECT_EQ(readAll(*saved), data.png) << i;
        expected << (i == 1 ? QStringLiteral("merrow-250314-093005.png")
                            : QStringLiteral("merrow-250314-093005-%1.png").arg(i));
    }
    // The names were added in number order, but files() sorts them as text: "-10" comes before
    // "-2", and the plain name comes last because '-' sorts before '.'.
    expected.sort();
    EXPECT_EQ(files(output()), expected);
    EXPECT_EQ(journal.count("close"), 10);
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

// Each failure of the file leaves the image on the clipboard, one log line, no sound, an open
// overlay, no file (not even a partial one), and the failure for the overlay to show: its
// cause, and the part of the folder's path that is wrong.
struct SaveFailureCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char *name;
    // Prepares the output folder; returns a reason to skip when the machine cannot. Sets
    // the folder, the end of the expected log line, the cause and where it lies.
    std::function<QString(ExporterTest &, QString &outputDir, QString &error, SaveFailure &expected,
                          std::unique_ptr<ScratchMount> &mount, std::unique_ptr<ReadOnlyFolder> &readOnly)>
        setup;
};

class QuickSaveFailure : public ExporterTest, public testing::WithParamInterface<SaveFailureCase> {};

TEST_P(QuickSaveFailure, LogsKeepsTheCaptureOpenAndSaysWhatIsWrongWhere)
{
    // setup fills these in. mount and readOnly belong to the test body so that the prepared folder
    // lasts through the last check and is cleaned up on any return, including a skip.
    QString dir, error;
    SaveFailure expected;
    std::unique_ptr<ScratchMount> mount;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    // Must run before setOutputDir, because the case decides which folder is used.
    if (const QString skip = GetParam().setup(*this, dir, error, expected, mount, readOnly); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    setOutputDir(dir);
    const Picture big = makePicture(300, 300); // larger than the 64 KB disk
    // Guards the disk-full case: 300 x 300 x 3 bytes of noise is about 270,000, while the disk
    // holds 65,536. If the PNG ever became small enough to fit, that case would prove nothing.
    ASSERT_GT(big.png.size(), 200'000);

    const Exporter::QuickSave result = exporter().exportImage(big, close());

    EXPECT_FALSE(result.file.has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("save failed: "))) << logs[0].toStdString();
    // Only the end is compared, so the text between the prefix and the cause is free to vary.
    EXPECT_TRUE(logs[0].endsWith(error)) << logs[0].toStdString();
    EXPECT_EQ(clipboardPng(), big.png);
    EXPECT_EQ(journal, (Journal{"log"})) << "no success sound, and the overlay stays open";
    EXPECT_TRUE(told.isEmpty()) << "no file, nothing to announce";
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->cause, expected.cause);
    EXPECT_EQ(result.failure->where, expected.where);
    EXPECT_EQ(result.failure->linkTarget, expected.linkTarget);
    // The failure reports the folder in its cleaned form, so the expected path is cleaned the same
    // way.
    EXPECT_EQ(result.failure->folder, QDir::cleanPath(dir));
    // The overlay's detail and the log line carry the same text, apart from the prefix.
    EXPECT_EQ(QStringLiteral("save failed: ") + result.failure->detail, logs[0]);
    // Holds for the read-only and the full folder. In the other cases the path leads through a
    // file or a broken link, so there is no folder to list.
    if (QFileInfo(dir).isDir()) {
        EXPECT_EQ(files(dir), QStringList());
    }
}

using Cause = SaveFailure::Cause;

// Each case sets only the fields it expects to differ from a default SaveFailure. linkTarget, for
// instance, is set by the dangling link alone and must be at its default elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuickSaveFailure,
    testing::Values(
        SaveFailureCase{"fileWhereAFolderShouldBe",
                        [](ExporterTest &t, QString &dir, QString &error, SaveFailure &f, auto &, auto &) {
                            // The output folder is Pictures/Annotated, so the obstacle sits one
                            // level above it. The failure has to name Pictures, not the folder
                            // that was asked for.
                            QFile blocker(t.home.path() + QStringLiteral("/Pictures"));
                            blocker.open(QIODevice::WriteOnly);
                            dir = t.output();
                            error = QStringLiteral("Not a directory");
                            f.cause = Cause::notAFolder;
                            f.where = t.home.path() + QStringLiteral("/Pictures");
                            return QString();
                        }},
        SaveFailureCase{"danglingLink",
                        [](ExporterTest &t, QString &dir, QString &error, SaveFailure &f, auto &, auto &) {
                            const QString link = t.home.path() + QStringLiteral("/Pictures");
                            // Two levels are missing here, and linkTarget must still give the
                            // link's full target.
                            const QString gone = t.home.path() + QStringLiteral("/gone/away");
                            QFile::link(gone, link);
                            dir = t.output();
                            error = QStringLiteral("is a link to %1, which does not exist").arg(gone);
                            f.cause = Cause::danglingLink;
                            f.where = link;
                            f.linkTarget = gone;
                            return QString();
                        }},
        SaveFailureCase{"linkInACircle",
                        [](ExporterTest &t, QString &dir, QString &error, SaveFailure &f, auto &, auto &) {
                            const QString a = t.home.path() + QStringLiteral("/Pictures");
                            const QString b = t.home.path() + QStringLiteral("/Loop");
                            // The first argument is the target and the second the new link, so
                            // Pictures points to Loop and Loop back to Pictures. The failure names
                            // Pictures, the link that lies on the output path.
                            QFile::link(b, a);
                            QFile::link(a, b);
                            dir = t.output();
                            error = QStringLiteral("Too many levels of symbolic links");
                            f.cause = Cause::linkLoop;
                            f.where = a;
                            return QString();
                        }},
        SaveFailureCase{"readOnlyFolder",
                        [](ExporterTest &, QString &dir, QString &error, SaveFailure &f, auto &,
                           std::unique_ptr<ReadOnlyFolder> &ro) {
                            // Stored in the test's own pointer, since a local object would remove
                            // the folder when setup returns.
                            ro = std::make_unique<ReadOnlyFolder>();
                            dir = ro->path();
                            error = ro->errorText();
                            // Root writes anywhere: there the folder is a read-only mount.
                            f.cause = error == QLatin1String("Read-only file system") ? Cause::readOnly : Cause::denied;
                            f.where = ro->path();
                            // Empty when the folder could be made, which lets the test go on;
                            // otherwise it becomes the reason to skip.
                            return ro->reason();
                        }},
        SaveFailureCase{"diskFull",
                        [](ExporterTest &, QString &dir, QString &error, SaveFailure &f,
                           std::unique_ptr<ScratchMount> &mount, auto &) {
                            // The mount is writable, so nothing but its size can stop the save.
                            mount = std::make_unique<ScratchMount>(QStringLiteral("size=64k"), false);
                            dir = mount->path();
                            error = QStringLiteral("No space left on device");
                            f.cause = Cause::full;
                            f.where = mount->path();
                            return mount->reason();
                        }}),
    [](const testing::TestParamInfo<SaveFailureCase> &info) { return std::string(info.param.name); });

// A failed save changes nothing for the next one: once the folder is right, the same
// exporter writes the file, pops and closes.
TEST_F(ExporterTest, AQuickSaveAfterAFailedOneWritesOnceTheFolderIsRight)
{
    const QString link = home.path() + QStringLiteral("/Pictures");
    QFile::link(home.path() + QStringLiteral("/gone"), link);
    setOutputDir(output());
    // One exporter is kept for both saves, where most tests build a new one each time, so state
    // left behind by the failure would show.
    Exporter e = exporter();
    ASSERT_TRUE(e.exportImage(picture, close()).failure.has_value());
    // Removes the link itself, not its target. Pictures is then simply missing, and the next save
    // can create it.
    QFile::remove(link);
    const Exporter::QuickSave again = e.exportImage(picture, close());
    ASSERT_TRUE(again.file.has_value());
    EXPECT_EQ(readAll(*again.file), png);
    // The failed save adds only "log"; "pop" and "close" come from the second one.
    EXPECT_EQ(journal, (Journal{"log", "pop", "close"}));
}

TEST_F(ExporterTest, NothingToExportBeepsAndKeepsTheOverlayOpen)
{
    setOutputDir(output());
    // No picture at all, or one whose PNG could not be made.
    for (const std::optional<Picture> &nothing :
         {std::optional<Picture>(), std::optional(Picture{picture.image, QByteArray()})}) {
        // Cleared for each round so that the three beeps below belong to this round's three calls.
        journal.clear();
        EXPECT_FALSE(exporter().renderToClipboard(nothing));
        const Exporter::QuickSave none = exporter().exportImage(nothing, close());
        // Neither field is set: having nothing to export is not reported as a failed save, which
        // would fill in failure.
        EXPECT_FALSE(none.file || none.failure);
        EXPECT_EQ(exporter().saveAs(nothing, close()), std::nullopt);
        EXPECT_EQ(journal, (Journal{"beep", "beep", "beep"}));
    }
    EXPECT_EQ(clipboard.replaced, 0);
    EXPECT_TRUE(told.isEmpty());
    // The output folder is not even created when there is nothing to write.
    EXPECT_FALSE(QFileInfo::exists(output()));
}

TEST_F(ExporterTest, SaveAsClosesFirstWritesAndRemembersTheFolder)
{
    setOutputDir(output());
    const QString chosenDir = home.path() + QStringLiteral("/Desktop");
    QDir().mkpath(chosenDir);
    dialogAnswer = chosenDir + QStringLiteral("/bug.png");

    const std::optional<QString> saved = exporter().saveAs(picture, close());

    // First use: the dialog starts in the output folder with the quick-save name.
    EXPECT_EQ(dialogStart, output());
    EXPECT_EQ(dialogName, QStringLiteral("merrow-250314-093005.png"));
    // The overlay closes before the dialog opens, and the sound waits until the file is written.
    EXPECT_EQ(journal, (Journal{"close", "dialog", "pop"}));
    // Compares two optionals, so an empty result fails here before it is dereferenced below.
    ASSERT_EQ(saved, dialogAnswer);
    EXPECT_EQ(readAll(*saved), png);
    EXPECT_EQ(clipboardPng(), png);
    EXPECT_EQ(prefs.folderUrl(PrefKey::saveAsDir), QUrl::fromLocalFile(chosenDir));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].first, *saved);
    EXPECT_EQ(told[0].second.constBits(), picture.image.constBits());

    // The next save-as starts where this one saved.
    dialogAnswer.reset();
    // This dialog is cancelled, but its start folder is recorded first. The exporter is a new one,
    // so the folder must have come from prefs.
    exporter().saveAs(picture, close());
    EXPECT_EQ(dialogStart, chosenDir);
}

// The file written is the one the dialog returned, whatever its name: the dialog is where
// the name is confirmed (SaveDialog). A file under it is replaced; nothing else is touched.
struct ConfirmedName {
    const char *name;
    // The file name the dialog returns.
    const char *confirmed;
    // An empty string means that the folder starts empty.
    const char *existing; // a file already there
    // In name order, as files() returns it.
    QStringList folder;   // everything in the folder afterwards
};

class SaveAsName : public ExporterTest, public testing::WithParamInterface<ConfirmedName> {};

TEST_P(SaveAsName, WritesTheConfirmedNameExactly)
{
    const ConfirmedName &c = GetParam();
    const QString dir = home.path() + QStringLiteral("/Desktop");
    QDir().mkpath(dir);
    // Tests the first character, which is the terminator for an empty string. The file is closed,
    // and so written out, when the block ends.
    if (*c.existing) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(c.existing));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's file");
    }
    dialogAnswer = dir + QLatin1Char('/') + QLatin1String(c.confirmed);

    const std::optional<QString> saved = exporter().saveAs(picture, close());

    ASSERT_EQ(saved, dialogAnswer);
    EXPECT_EQ(readAll(*saved), png);
    EXPECT_EQ(files(dir), c.folder);
    // Reached only by the case where "bug.jpg" lies beside "bug.jpg.png": the neighbour must keep
    // its text. Where both names are equal, the file was already compared with the PNG above.
    if (*c.existing && QLatin1String(c.existing) != QLatin1String(c.confirmed)) {
        EXPECT_EQ(readAll(dir + QLatin1Char('/') + QLatin1String(c.existing)), QByteArray("someone's file"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveAsName,
    testing::Values(ConfirmedName{"newPng", "bug.png", "", {"bug.png"}},
                    ConfirmedName{"upperCasePng", "bug.PNG", "", {"bug.PNG"}},
                    ConfirmedName{"confirmedPngReplaced", "bug.png", "bug.png", {"bug.png"}},
                    // The dialog said "bug.jpg.png" would be written, and the user took it.
                    ConfirmedName{"pngFormOfAJpgNameBesideTheJpg", "bug.jpg.png", "bug.jpg",
                                  {"bug.jpg", "bug.jpg.png"}},
                    ConfirmedName{"pngFormReplacedOnceConfirmed", "bug.jpg.png", "bug.jpg.png", {"bug.jpg.png"}}),
    [](const testing::TestParamInfo<ConfirmedName> &info) { return std::string(info.param.name); });

// The overlay that owns the exporter goes away when it closes, before the dialog runs.
TEST_F(ExporterTest, SaveAsOutlivesTheOverlayThatOwnsIt)
{
    const QString chosenDir = home.path() + QStringLiteral("/Desktop");
    QDir().mkpath(chosenDir);
    dialogAnswer = chosenDir + QStringLiteral("/bug.png");
    // Owned by a pointer so that the close callback can destroy it, as a closing overlay would.
    auto owned = std::make_unique<Exporter>(exporter());
    Exporter *raw = owned.get();

    // The callback deletes the exporter while its saveAs is still running. Whatever saveAs uses
    // after closing, such as the dialog, prefs, sounds and the saved callback, must therefore have
    // been copied out of the object beforehand.
    const std::optional<QString> saved = raw->saveAs(picture, [&] { owned.reset(); });

    EXPECT_EQ(saved, dialogAnswer);
    EXPECT_EQ(dialogName, QStringLiteral("merrow-250314-093005.png"));
    EXPECT_EQ(prefs.folderUrl(PrefKey::saveAsDir), QUrl::fromLocalFile(chosenDir));
    // No "close" here, because this callback destroys the exporter without writing to the journal.
    EXPECT_EQ(journal, (Journal{"dialog", "pop"}));
    ASSERT_EQ(told.size(), 1) << "the save is announced after the overlay is gone";
    EXPECT_EQ(told[0].first, *saved);
}

TEST_F(ExporterTest, CancelledSaveAsChangesNothing)
{
    const QString remembered = home.path() + QStringLiteral("/Documents");
    // The round without a remembered folder has to come first, as the second one writes the
    // preference that the first expects to be absent.
    for (const bool hadFolder : {false, true}) {
        if (hadFolder)
            prefs.setFolderUrl(PrefKey::saveAsDir, QUrl::fromLocalFile(remembered));
        journal.clear();
        dialogAnswer.reset();

        EXPECT_EQ(exporter().saveAs(picture, close()), std::nullopt);

        // A cancel is silent: neither the success sound nor the failure beep.
        EXPECT_EQ(journal, (Journal{"close", "dialog"}));
        EXPECT_EQ(prefs.folderUrl(PrefKey::saveAsDir),
                  hadFolder ? std::optional(QUrl::fromLocalFile(remembered)) : std::nullopt);
        // Cancelling gives up the file only; the picture is on the clipboard all the same.
        EXPECT_EQ(clipboardPng(), png);
    }
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(ExporterTest, FailedSaveAsLogsBeepsAndForgetsNothing)
{
    const QString remembered = home.path() + QStringLiteral("/Documents");
    prefs.setFolderUrl(PrefKey::saveAsDir, QUrl::fromLocalFile(remembered));
    // Kept alive to the end of the test, because its destructor takes the folder away.
    ReadOnlyFolder readOnly;
    if (readOnly.path().isEmpty())
        GTEST_SKIP() << readOnly.reason().toStdString();
    dialogAnswer = readOnly.path() + QStringLiteral("/bug.png");

    EXPECT_EQ(exporter().saveAs(picture, close()), std::nullopt);

    EXPECT_EQ(dialogStart, remembered);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("save as failed: cannot write ") + *dialogAnswer))
        << logs[0].toStdString();
    // Unlike a failed quick save, this one beeps: the overlay has already closed and can no longer
    // show the failure.
    EXPECT_EQ(journal, (Journal{"close", "dialog", "log", "beep"}));
    EXPECT_EQ(prefs.folderUrl(PrefKey::saveAsDir), QUrl::fromLocalFile(remembered));
    // Listing still works, since the folder lacks write permission but not read permission.
    EXPECT_EQ(files(readOnly.path()), QStringList());
    EXPECT_TRUE(told.isEmpty());
}

} // namespace

namespace {

// The file's format by its first bytes.
SaveSettings::Format magic(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xd8\xff"))
        return SaveSettings::Format::jpeg;
    // A RIFF file has four bytes of size after its tag, so the "WEBP" mark starts at byte 8.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return SaveSettings::Format::webp;
    // Anything that is neither JPEG nor WebP has to be a PNG. Other bytes, including an empty
    // file, fail the test here although png is still returned.
    EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    return SaveSettings::Format::png;
}

} // namespace

// The quick save in each format, named by the pattern; the clipboard always gets the PNG.
TEST_F(ExporterTest, QuickSaveWritesTheSettingsFormatUnderThePattern)
{
    struct Case {
        SaveSettings::Format format;
        const char *pattern;
        const char *name;
    };
    // The order matters: "shot-1.webp" is followed by "shot-2.png", so the number moves on even
    // though the extension differs.
    const Case cases[] = {
        {SaveSettings::Format::jpeg, "%Y-%m-%d_%H%M%S", "2025-03-14_093005.jpg"},
        {SaveSettings::Format::webp, "shot-%n", "shot-1.webp"},
        {SaveSettings::Format::png, "shot-%n", "shot-2.png"},
    };
    setOutputDir(output());
    for (const Case &c : cases) {
        // A missing writer skips only this format; GTEST_SKIP would end the whole test and leave
        // the others unchecked.
        if (!SaveSettings::canWrite(c.format)) {
            std::printf("skipped %s: this Qt has no writer for it (qt6-image-formats-plugins)\n",
                        qPrintable(SaveSettings::formatName(c.format)));
            continue;
        }
        // The settings travel through prefs, where the exporter built on the next line finds them.
        SaveSettings::write(prefs, {QLatin1String(c.pattern), c.format, 80, SaveSettings::SpaceAction::copyAndSave});
        const Exporter::QuickSave result = exporter().exportImage(picture, close());
        ASSERT_TRUE(result.file) << c.name;
        EXPECT_EQ(*result.file, output() + QLatin1Char('/') + QLatin1String(c.name));
        const QByteArray bytes = readAll(*result.file);
        EXPECT_EQ(magic(bytes), c.format) << c.name;
        const QImage back = QImage::fromData(bytes);
        // Only the size is compared, because JPEG does not keep the exact pixels.
        EXPECT_EQ(back.size(), picture.image.size()) << c.name;
        EXPECT_EQ(clipboardPng(), png) << c.name;
    }
}

TEST_F(ExporterTest, SpaceActionLeavesOutTheFileOrTheClipboard)
{
    setOutputDir(output());
    SaveSettings::Settings settings;
    settings.space = SaveSettings::SpaceAction::copyOnly;
    SaveSettings::write(prefs, settings);
    const Exporter::QuickSave copied = exporter().exportImage(picture, close());
    // No file and no failure: copying alone is a complete success, so the sound and the close
    // follow as usual.
    EXPECT_FALSE(copied.file);
    EXPECT_FALSE(copied.failure);
    EXPECT_TRUE(files(output()).isEmpty());
    EXPECT_EQ(clipboardPng(), png);
    EXPECT_EQ(journal, (Journal{"pop", "close"}));

    settings.space = SaveSettings::SpaceAction::saveOnly;
    SaveSettings::write(prefs, settings);
    // The copy-only round left a picture, a count and journal entries behind. Without clearing
    // them, the checks below would see that round's results.
    clipboard.contents.reset();
    clipboard.replaced = 0;
    journal.clear();
    const Exporter::QuickSave saved = exporter().exportImage(picture, close());
    ASSERT_TRUE(saved.file);
    EXPECT_EQ(readAll(*saved.file), png);
    EXPECT_EQ(clipboard.replaced, 0);
    EXPECT_EQ(journal, (Journal{"pop", "close"}));
    // A failed save only: the overlay must not say the picture is on the clipboard.
    QFile blocker(home.filePath(QStringLiteral("file")));
    // Opening creates the file. The output folder set next lies beneath it, so it cannot be
    // created and the save has to fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    setOutputDir(blocker.fileName() + QStringLiteral("/shots"));
    const Exporter::QuickSave failed = exporter().exportImage(picture, close());
    EXPECT_FALSE(failed.file);
    ASSERT_TRUE(failed.failure);
    EXPECT_FALSE(failed.failure->onClipboard);
    EXPECT_EQ(clipboard.replaced, 0);
}

// The typed extension picks the format; another one writes the settings' format.
TEST_F(ExporterTest, SaveAsWritesTheFormatOfTheExtension)
{
    struct Case {
        const char *name;
        SaveSettings::Format format;
    };
    const Case cases[] = {
        {"a.jpeg", SaveSettings::Format::jpeg},
        {"b.PNG", SaveSettings::Format::png},
        {"c.webp", SaveSettings::Format::webp},
        {"d.bin", SaveSettings::Format::jpeg}, // the settings' format below
    };
    SaveSettings::Settings settings;
    // JPEG rather than PNG, so that "d.bin" shows the settings were used and not a fixed fallback
    // to PNG.
    settings.format = SaveSettings::Format::jpeg;
    SaveSettings::write(prefs, settings);
    for (const Case &c : cases) {
        if (!SaveSettings::canWrite(c.format)) {
            std::printf("skipped %s: no writer for it\n", c.name);
            continue;
        }
        dialogAnswer = home.filePath(QLatin1String(c.name));
        const std::optional<QString> written = exporter().saveAs(picture, close());
        // The name stays as typed even when its extension names no picture format: "d.bin" remains
        // "d.bin" with JPEG data inside.
        ASSERT_EQ(written, dialogAnswer) << c.name;
        const QByteArray bytes = readAll(*written);
        EXPECT_EQ(magic(bytes), c.format) << c.name;
        EXPECT_EQ(QImage::fromData(bytes).size(), picture.image.size()) << c.name;
    }
    // The name offered in the dialog takes its extension from the settings, whatever was typed in
    // the earlier rounds.
    EXPECT_EQ(dialogName, QStringLiteral("merrow-250314-093005.jpg"));
}
