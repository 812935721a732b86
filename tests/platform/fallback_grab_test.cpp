// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Log.h"
#include "platform/FallbackGrab.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs FallbackGrab::screencapture() with a script in place of the real tools and checks the
// arguments it got, the image that came back, the log and the cleanup. The tests steer the script
// through FAKE_TOOL_ variables, which must be set before the grab; the recorded arguments are read
// after it. TMPDIR points to an otherwise empty folder, so a temporary file left behind shows up
// there.
const QString fakeTool = QStringLiteral(TESSEL_TEST_DATA "/fake-tool.sh");

QString logText()
{
    QFile file(appLogPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs each test with its own temporary folder and the fake tool's files in a second one.
class FallbackGrabTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("FAKE_TOOL_ARGS", QFile::encodeName(work.filePath("args")));
        // By default the tool delivers no image; a test that wants one calls toolWrites() first.
        qunsetenv("FAKE_TOOL_PNG");

        target.name = QStringLiteral("RIGHT");
        // Logical and native sizes differ by the ratio: 640 x 512 at 2 is 1280 x 1024 device
        // pixels. Arguments built from the wrong one would show it.
        target.geometry = QRect(1440, 0, 640, 512);
        target.nativeGeometry = QRect(1440, 0, 1280, 1024);
        target.devicePixelRatio = 2;
    }
    void TearDown() override
    {
        qputenv("TMPDIR", savedTmp);
        qunsetenv("FAKE_TOOL_ARGS");
        qunsetenv("FAKE_TOOL_PNG");
    }

    // One argument per line, with empty parts dropped so the final line break adds none. No file
    // gives an empty list, which means the tool did not run.
    QStringList recordedArguments() const
    {
        QFile file(work.filePath("args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The picture is kept in work, not temp, so it cannot disturb the checks that temp is empty.
    void toolWrites(const QImage &image)
    {
        const QString png = work.filePath("out.png");
        ASSERT_TRUE(image.save(png));
        qputenv("FAKE_TOOL_PNG", QFile::encodeName(png));
    }

    QTemporaryDir temp;
    QTemporaryDir work;
    QByteArray savedTmp;
    ScreenInfo target;
    // Both tools are the same script, so the arguments are what tells the two commands apart.
    const FallbackGrab::Programs fakes{fakeTool, fakeTool};
};

TEST_F(FallbackGrabTest, ImportGrabsTheScreensDevicePixelsAndDeletesItsFile)
{
    QImage written(1280, 1024, QImage::Format_RGB32);
    written.fill(Qt::darkCyan);
    toolWrites(written);

    const QImage shot = FallbackGrab::screencapture(FallbackCommand::Tool::import, target, fakes);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1280, 1024));
    // The ratio is carried over to the image, so its 1280 pixels stand for 640 logical points.
    EXPECT_EQ(shot.devicePixelRatio(), 2.0);
    EXPECT_EQ(shot.pixel(5, 5), QColor(Qt::darkCyan).rgb());

    const QStringList args = recordedArguments();
    ASSERT_EQ(args.size(), 7);
    // The crop reads width x height + x + y, all from the native geometry. The seventh argument is
    // the output file, checked separately because its name changes with each run.
    EXPECT_EQ(args.mid(0, 6),
              QStringList({"-silent", "-window", "root", "-crop", "1280x1024+1440+0", "+repage"}));
    const QRegularExpression name(
        QStringLiteral("^tsel-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));
    EXPECT_EQ(QFileInfo(args[6]).absolutePath(), QDir(temp.path()).absolutePath());
    EXPECT_TRUE(name.match(QFileInfo(args[6]).fileName()).hasMatch()) << args[6].toStdString();
    // The image is already in memory, so its file must be gone by now.
    EXPECT_FALSE(QFile::exists(args[6]));
}

TEST_F(FallbackGrabTest, GrimIsGivenItsGeometry)
{
    const QImage shot = FallbackGrab::screencapture(FallbackCommand::Tool::grim, target, fakes);
    // No picture was prepared, so the grab fails; the arguments were recorded all the same.
    EXPECT_TRUE(shot.isNull());
    const QStringList args = recordedArguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QStringLiteral("-g"));
    // grim takes the position first, then the size, unlike the crop form used for import.
    EXPECT_EQ(args[1], QStringLiteral("1440,0 1280x1024"));
}

TEST_F(FallbackGrabTest, AToolThatWritesNothingGivesNothingAndLeavesNoFile)
{
    EXPECT_TRUE(FallbackGrab::screencapture(FallbackCommand::Tool::import, target, fakes).isNull());
    // Seven arguments prove the tool ran, so the empty result is not a failure to start.
    EXPECT_EQ(recordedArguments().size(), 7);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

TEST_F(FallbackGrabTest, AToolThatCannotStartIsLoggedWithItsError)
{
    const FallbackGrab::Programs missing{QStringLiteral("/nonexistent/grim"),
                                         QStringLiteral("/nonexistent/import")};
    // The log is shared between tests, so only the text added after this length is examined.
    const qsizetype before = logText().size();
    EXPECT_TRUE(FallbackGrab::screencapture(FallbackCommand::Tool::import, target, missing).isNull());
    const QString logged = logText().mid(before);
    EXPECT_TRUE(logged.contains(QStringLiteral("No such file or directory"))) << logged.toStdString();
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

TEST_F(FallbackGrabTest, AToolThatFailsIsLoggedWithItsExitStatusAndMessage)
{
    qputenv("FAKE_TOOL_FAIL", "compositor doesn't support wlr-screencopy-unstable-v1");
    const qsizetype before = logText().size();
    const QImage shot = FallbackGrab::screencapture(FallbackCommand::Tool::grim, target, fakes);
    // Cleared here because TearDown does not do it, and a later test's tool would inherit the
    // failure.
    qunsetenv("FAKE_TOOL_FAIL");
    EXPECT_TRUE(shot.isNull());
    const QString logged = logText().mid(before);
    // The line joins the program's path, the script's exit status of 3 and the message set above.
    EXPECT_TRUE(logged.contains(fakeTool + QStringLiteral(" gave no image: exit status 3: compositor doesn't "
                                                          "support wlr-screencopy-unstable-v1")))
        << logged.toStdString();
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

TEST_F(FallbackGrabTest, AnUnreadableFileGivesNothingAndIsDeleted)
{
    const QString junk = work.filePath("junk.png");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a png");
    file.close();
    // The tool now succeeds and delivers a file, but its nine bytes do not decode as an image.
    // Cleanup must not depend on a successful read.
    qputenv("FAKE_TOOL_PNG", QFile::encodeName(junk));
    EXPECT_TRUE(FallbackGrab::screencapture(FallbackCommand::Tool::import, target, fakes).isNull());
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

} // namespace
