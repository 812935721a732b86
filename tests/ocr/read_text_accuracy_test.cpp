// `tessel --read-text` on pages drawn here: Vietnamese and English text with tone marks,
// digits and punctuation, a code sample, and light-on-dark interface text, at 11, 13 and
// 16 px, scale 1 and 2. Prints the character error rate of every page and of each class.
#include "OcrCorpus.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
