// SPDX-License-Identifier: GPL-3.0-or-later
// `tessel --read-text` on pages drawn here: Vietnamese and English text with tone marks,
// digits and punctuation, a code sample, and light-on-dark interface text, at 11, 13 and
// 16 px, scale 1 and 2; and on windows built from Qt widgets (a terminal, an editor with a
// banner, a dialog, a dark L-shaped panel, two columns, a table), against the tesseract
// command on the same image. Prints the character error rate of every page and of each class.
#include "OcrCorpus.h"
#include "windows/Donate.h"

#include <QImage>
#include <QPainter>

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

struct Result {
    int exit = -1;
    QString out, err;
};

Result readText(const QString &file)
{
    QProcess tessel;
    tessel.start(QStringLiteral(TESSEL_BINARY), {QStringLiteral("--read-text"), file});
    tessel.waitForFinished(120'000);
    return {tessel.exitCode(), QString::fromUtf8(tessel.readAllStandardOutput()),
            QString::fromUtf8(tessel.readAllStandardError())};
}

TEST(ReadTextAccuracyTest, ErrorRateStaysWithinTheTargetsOnEveryKindOfPage)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qint64 errors[2] = {0, 0}, characters[2] = {0, 0};
    for (const OcrCorpus::Page &page : OcrCorpus::pages({11, 13, 16}, {1, 2})) {
        const QString file = dir.filePath(page.name + QLatin1String(".png"));
        ASSERT_TRUE(page.image.save(file));
        const Result run = readText(file);
        EXPECT_EQ(run.exit, 0) << page.name.toStdString() << ": " << run.err.toStdString();
        const QString expected = OcrCorpus::normalised(page.expected);
        const int distance = OcrCorpus::editDistance(expected, OcrCorpus::normalised(run.out));
        errors[page.lightOnDark] += distance;
        characters[page.lightOnDark] += expected.size();
        std::printf("%-18s %5.2f %%  (%d of %lld)\n", qPrintable(page.name), 100.0 * distance / double(expected.size()),
                    distance, qlonglong(expected.size()));
        // One page far off means a whole kind of text is lost, whatever the average says.
        EXPECT_LE(double(distance) / double(expected.size()), 0.08) << page.name.toStdString() << ":\n"
                                                                   << run.out.toStdString();
    }
    const double darkOnLight = double(errors[0]) / double(characters[0]);
    const double lightOnDark = double(errors[1]) / double(characters[1]);
    std::printf("character error rate: dark on light %.2f %% (%lld characters), light on dark %.2f %% (%lld)\n",
                100 * darkOnLight, qlonglong(characters[0]), 100 * lightOnDark, qlonglong(characters[1]));
    EXPECT_LE(darkOnLight, 0.02);
    EXPECT_LE(lightOnDark, 0.04);
}

// What the image says and what the command line names are not the program's: a code that
// holds terminal controls (a colour, a window title, a bell, U+202E) and a file name with them
// reach the terminal as escapes, and the rest of the text as it is.
TEST(ReadTextCommandTest, TerminalControlsFromTheImageOrTheFileNameArePrintedEscaped)
{
    QTemporaryDir dir;
    const QString hostile = QStringLiteral("ok \x1b[31mred\x1b]0;owned\x07 \u202Egnp.exe");
    const QImage qr = Donate::renderQr(Donate::encodeQr(hostile.toUtf8()), 240);
    QImage page(400, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(80, 80, qr);
    const QString file = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(page.save(file));

    const Result run = readText(file);
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("ok \\x1b[31mred\\x1b]0;owned\\x07 \\u202egnp.exe")))
        << run.out.toStdString();
    for (const QChar c : run.out)
        EXPECT_TRUE(c == u'\n' || c.unicode() >= 0x20) << "control " << int(c.unicode()) << " reached the terminal";
    EXPECT_FALSE(run.out.contains(QChar(0x202E)));

    const Result missing = readText(dir.filePath(QStringLiteral("\x1b[2Jgone.png")));
    EXPECT_EQ(missing.exit, 3);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("\\x1b[2Jgone.png"))) << missing.err.toStdString();
    EXPECT_FALSE(missing.err.contains(QChar(0x1b)));
}

// The tesseract command on the same file, as a script would run it.
QString tesseract(const QString &file)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("tesseract"), {file, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("vie+eng")});
    process.waitForFinished(120'000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ReadTextAccuracyTest, WindowsReadAtLeastAsWellAsTheTesseractCommand)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Sum {
        qint64 characters = 0, ours = 0, theirs = 0;
    };
    QMap<QString, Sum> classes;
    Sum total;
    for (const OcrCorpus::Page &page : OcrCorpus::windows({1, 2})) {
        const QString file = dir.filePath(page.name + QLatin1String(".png"));
        ASSERT_TRUE(page.image.save(file));
        const Result run = readText(file);
        EXPECT_EQ(run.exit, 0) << page.name.toStdString() << ": " << run.err.toStdString();
        const QString expected = OcrCorpus::normalised(page.expected);
        const int ours = OcrCorpus::editDistance(expected, OcrCorpus::normalised(run.out));
        const int theirs = OcrCorpus::editDistance(expected, OcrCorpus::normalised(tesseract(file)));
        std::printf("%-20s %5lld characters  tessel %5.2f %%  tesseract %5.2f %%\n", qPrintable(page.name),
                    qlonglong(expected.size()), 100.0 * ours / double(expected.size()),
                    100.0 * theirs / double(expected.size()));
        for (Sum *sum : {&classes[page.kind], &total}) {
            sum->characters += expected.size();
            sum->ours += ours;
            sum->theirs += theirs;
        }
    }
    std::printf("\n| class | characters | Tessel CER | tesseract CER |\n|---|---|---|---|\n");
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        const double ours = double(it->ours) / double(it->characters), theirs = double(it->theirs) / double(it->characters);
        std::printf("| %s | %lld | %.2f %% | %.2f %% |\n", qPrintable(it.key()), qlonglong(it->characters), 100 * ours,
                    100 * theirs);
        EXPECT_LE(ours, std::max(0.02, theirs)) << it.key().toStdString();
    }
    const double all = double(total.ours) / double(total.characters);
    std::printf("| all | %lld | %.2f %% | %.2f %% |\n", qlonglong(total.characters), 100 * all,
                100.0 * double(total.theirs) / double(total.characters));
    std::fflush(stdout);
    EXPECT_LE(all, 0.01);
}

} // namespace
