// SPDX-License-Identifier: GPL-3.0-or-later
#include "OcrCorpus.h"
#include "Wait.h"

#include "base/Preferences.h"
#include "ocr/CodeReader.h"
#include "ocr/InkLayout.h"
#include "ocr/OcrLanguages.h"
#include "base/SafeText.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/RecognitionImage.h"
#include "ocr/RecognitionService.h"
#include "ocr/TextRecognizer.h"
#include "windows/Donate.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// Tests text and code reading from its parts up to the command: language choice, tidying, block
// layout, image preparation, code reading, the recogniser, the service that holds it, and the
// output of `ReadTextCommand`. Most tests paint a picture whose content is known, run one stage or
// the whole reading on it, and compare the result exactly or by character error rate where a few
// slips of the engine are tolerable. Tests that expect Vietnamese and English text need both
// languages' data in OcrLanguages::dataDir(). Painters are ended before the picture they draw on
// is read.
TextRecognizer::Options installedLanguages(const QString &dataDir = OcrLanguages::dataDir())
{
    TextRecognizer::Options o;
    o.languages = {QStringLiteral("vie"), QStringLiteral("eng")};
    o.dataDir = dataDir;
    return o;
}

// Gives the encoded bytes that ReadTextCommand::run() takes, without a file on disk. The buffer
// writes through a pointer into `bytes`, so `bytes` is declared first and outlives it.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage textImage(const QString &text, int px, QColor background, QColor ink, QSize size = {})
{
    QFont font(OcrCorpus::sansFamily());
    font.setPixelSize(px);
    const QFontMetrics fm(font);
    // A default-made QSize is invalid (-1 x -1), so leaving the argument out means "fit the text".
    if (!size.isValid())
        size = QSize(fm.horizontalAdvance(text) + 40, fm.height() + 30);
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(20, 15 + fm.ascent(), text);
    return image;
}

// --- languages ---------------------------------------------------------------------------

struct LanguageCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char *name;
    // No value means that no preference was set, which is a different case from a set but empty
    // one.
    std::optional<QString> preference;
    QString interfaceLanguage;
    QStringList expected;
};

class LanguageChoiceTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoiceTest, FollowsThePreferenceElseTheInterface)
{
    const LanguageCase &c = GetParam();
    EXPECT_EQ(OcrLanguages::choose(c.preference, c.interfaceLanguage), c.expected);
}

// (Which interface language a locale gives is tested with the interface, in
// tests/windows/interface_texts_test.cpp.)
const QStringList vieEng = {"vie", "eng"}, engVie = {"eng", "vie"};
// A preference is split at "+", trimmed and rid of repeats: " deu+eng+deu " gives deu, eng. One
// bad part discards the whole preference. "vie++eng" shows it: under an English interface the
// result is eng, vie, the interface's order, and not the order written in the preference.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoiceTest,
    testing::Values(LanguageCase{"vietnamese_interface", std::nullopt, "vi", vieEng},
                    LanguageCase{"english_interface", std::nullopt, "en", engVie},
                    LanguageCase{"preference_wins", QString("eng"), "vi", {"eng"}},
                    LanguageCase{"preference_wins_over_english", QString("vie"), "en", {"vie"}},
                    LanguageCase{
                        "preference_list_deduplicated", QString(" deu+eng+deu "), "vi", {"deu", "eng"}},
                    LanguageCase{"script_name_allowed", QString("chi_sim+eng"), "vi", {"chi_sim", "eng"}},
                    LanguageCase{"path_in_preference_ignored", QString("../../tmp/x"), "en", engVie},
                    LanguageCase{"empty_part_ignored", QString("vie++eng"), "en", engVie},
                    LanguageCase{"empty_preference_ignored", QString(""), "vi", vieEng}),
    [](const testing::TestParamInfo<LanguageCase> &i) { return std::string(i.param.name); });

TEST(OcrLanguagesTest, NamesTheDebianPackageOfEachLanguage)
{
    EXPECT_EQ(OcrLanguages::packageFor("vie"), "tesseract-ocr-vie");
    // Debian package names cannot hold an underscore, so the one in the language code turns into a
    // hyphen.
    EXPECT_EQ(OcrLanguages::packageFor("chi_sim"), "tesseract-ocr-chi-sim");
}

TEST(OcrLanguagesTest, InstalledKeepsOrderAndDropsWhatHasNoData)
{
    QTemporaryDir dir;
    // An empty file is enough, because installed() goes by the data file being there and not by
    // its content.
    QFile(dir.filePath("eng.traineddata")).open(QIODevice::WriteOnly);
    EXPECT_EQ(OcrLanguages::installed({"vie", "eng"}, dir.path()), QStringList{"eng"});
}

// --- text tidying and layout ---------------------------------------------------------------

TEST(TidyTextTest, KeepsLinesAndOneEmptyLineBetweenParagraphs)
{
    // Four rules in one input: leading empty lines go, spaces at a line's end go, three empty
    // lines shrink to one, and the closing form feed, with which Tesseract ends a page, goes.
    EXPECT_EQ(tidyRecognizedText("\n\nfirst line  \nsecond\n\n\n\nnext paragraph\n\f"),
              "first line\nsecond\n\nnext paragraph");
    // Input of nothing but white space gives an empty string, not a lone line break.
    EXPECT_EQ(tidyRecognizedText(" \n\f"), "");
}

// Makes a mask from black rectangles on white, so that a layout test can state its gaps in exact
// pixels without depending on a font.
InkMask maskWith(QSize size, const QList<QRect> &inked)
{
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(255);
    QPainter p(&grey);
    for (const QRect &r : inked)
        p.fillRect(r, Qt::black);
    // The painter has to be finished before the mask is made from the image's pixels.
    p.end();
    return InkMask::of(grey);
}

TEST(LayoutBlocksTest, ColumnsComeBeforeRowsAndBlocksNeverOverlap)
{
    // A sidebar of two items on the left; on the right two lines of a paragraph, a wide gap,
    // then one more paragraph. Letters 10 px tall.
    const InkMask mask = maskWith({400, 200}, {{10, 10, 60, 10}, {10, 40, 60, 10},  // sidebar items
                                               {150, 10, 200, 10}, {150, 24, 200, 10}, // one paragraph
                                               {150, 80, 200, 10}});
    // The second argument is the height of the letters, the measure the gaps are judged by. The
    // paragraph's lines are 4 px apart and stay together; the sidebar's items are 20 px apart and
    // become two blocks; the 46 px below the paragraph also start a new paragraph.
    const QList<TextBand> blocks = layoutBlocks(mask, 10);
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_TRUE(blocks[0].rect.contains(QRect(10, 10, 60, 10)));
    EXPECT_TRUE(blocks[1].rect.contains(QRect(10, 40, 60, 10)));
    EXPECT_FALSE(blocks[1].paragraphBefore) << "a list item is a new line, not a new paragraph";
    // The height 24 spans both lines of the paragraph, from y 10 to y 33, so this also proves that
    // they form one block.
    EXPECT_TRUE(blocks[2].rect.contains(QRect(150, 10, 200, 24)));
    EXPECT_TRUE(blocks[2].paragraphBefore) << "a new column starts a paragraph";
    EXPECT_TRUE(blocks[3].paragraphBefore);
    // Compares each pair once, six pairs for four blocks. Letters inside an overlap would be read
    // twice.
    for (int i = 0; i < blocks.size(); ++i)
        for (int j = i + 1; j < blocks.size(); ++j)
            EXPECT_FALSE(blocks[i].rect.intersects(blocks[j].rect)) << i << " and " << j;
}

TEST(LayoutBlocksTest, WordSpacesDoNotCutAColumnAndBlankGivesNothing)
{
    // The gaps are 10 px, one letter height, and count as word spaces. The 80 px gap beside the
    // sidebar in the test above is a column border.
    const InkMask words = maskWith({300, 60}, {{10, 10, 50, 10}, {70, 10, 50, 10}, {130, 10, 50, 10}});
    EXPECT_EQ(layoutBlocks(words, 10).size(), 1);
    EXPECT_TRUE(layoutBlocks(maskWith({300, 60}, {}), 10).isEmpty());
}

TEST(LayoutBlocksTest, TableCellsAreReadRowByRowAndProseColumnsColumnByColumn)
{
    // Three rows of two cells 80 px apart, letters 10 px tall: each row one block, both
    // cells in it (a column cut would read all labels, then all values).
    const InkMask table = maskWith({400, 120}, {{10, 10, 60, 10}, {150, 10, 90, 10}, {10, 40, 70, 10},
                                                {150, 40, 60, 10}, {10, 70, 50, 10}, {150, 70, 100, 10}});
    const QList<TextBand> rows = layoutBlocks(table, 10);
    ASSERT_EQ(rows.size(), 3);
    // The narrowest row has ink from x 10 to 209, which is 200 px. A block of a single cell is at
    // most 100 px of ink, so it could not reach this width.
    for (const TextBand &row : rows)
        EXPECT_GE(row.rect.width(), 200) << "a row was cut into its cells";
    // Two columns of running text, lines filling 250 px wide columns at the same heights.
    QList<QRect> prose;
    // The gutter is 60 px, less than the 70 to 90 px between the table's cells, and yet it must
    // cut. The width of a gap alone therefore cannot decide; what differs is how fully the lines
    // fill their columns.
    for (int line = 0; line < 5; ++line) {
        prose << QRect(10, 10 + line * 16, 250, 10) << QRect(320, 10 + line * 16, 250, 10);
    }
    const QList<TextBand> columns = layoutBlocks(maskWith({600, 110}, prose), 10);
    ASSERT_EQ(columns.size(), 2);
    // The ink of the columns ends at 259 and begins at 320. The bounds let a block reach into the
    // empty gutter but not into the other column's letters.
    EXPECT_LT(columns[0].rect.right(), 320);
    EXPECT_GE(columns[1].rect.left(), 260);
}

TEST(LayoutBlocksTest, InkOnAnotherKindOfBackgroundIsABlockOfItsOwn)
{
    // One line whose right half stands on a panel (group 1): two blocks, though no gap
    // separates them.
    const InkMask mask = maskWith({300, 40}, {{10, 10, 280, 10}});
    // One byte per pixel, in the size of the mask, holding the number of the background the pixel
    // belongs to.
    QImage groups(300, 40, QImage::Format_Grayscale8);
    groups.fill(0);
    // Filled row by row through scanLine(), since the rows of a QImage may be padded and need not
    // follow each other directly. Columns 150 to 299 become group 1.
    for (int y = 0; y < 40; ++y)
        std::fill_n(groups.scanLine(y) + 150, 150, uchar(1));
    const QList<TextBand> blocks = layoutBlocks(mask, 10, groups);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].group, 0);
    EXPECT_EQ(blocks[1].group, 1);
    EXPECT_TRUE(blocks[1].paragraphBefore);
}

// --- preparation ---------------------------------------------------------------------------

TEST(PrepareTest, DarkPanelBecomesDarkOnLightWithoutASeamAtItsEdge)
{
    // A dark sidebar with light text beside a light page: after the preparation every pixel
    // of the two backgrounds, right up to the edge between them, is near white.
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(QColor(0xf6, 0xf6, 0xf6));
    QPainter p(&image);
    p.fillRect(0, 0, 173, 120, QColor(0x2b, 0x2d, 0x31));
    QFont font(OcrCorpus::sansFamily());
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(0xe0, 0xe0, 0xe0));
    p.drawText(10, 60, QStringLiteral("Hộp thư đến"));
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.drawText(200, 60, QStringLiteral("Báo cáo"));
    p.end();
    PrepareOptions options;
    options.scale = 1;
    const PreparedImage prepared = prepareForRecognition(image, options);
    EXPECT_TRUE(prepared.inverted);
    // Columns 150 to 199 straddle the panel's edge at 173. Rows 5 and 100 are clear of the text,
    // whose baseline is at 60, so a dark pixel found here belongs to a seam and not to a letter.
    for (int x = 150; x < 200; ++x)
        for (int y : {5, 100})
            ASSERT_GE(qGray(prepared.grey.pixel(x, y)), 240) << "at " << x << "," << y;
    // The sidebar's letters are now dark.
    int darkInSidebar = 0;
    // Each comparison adds 1 for a dark pixel in the box around the sidebar's text. The background
    // was just found near white, so the count comes from the letters.
    for (int y = 40; y < 70; ++y)
        for (int x = 10; x < 160; ++x)
            darkInSidebar += qGray(prepared.grey.pixel(x, y)) < 100;
    EXPECT_GT(darkInSidebar, 50);
}

// Text on the backgrounds real windows have: a band or a banner right above it, a dark
// panel of any outline, a coloured bar.
struct SceneCase {
    const char *name;
    // A plain function pointer, so a scene can be a lambda without captures and nothing more. What
    // the scenes share has to live at namespace scope, as `fourLines` does.
    void (*draw)(QPainter &, const QFont &);
    QString expected;
};

class TextOnBackgroundsTest : public testing::TestWithParam<SceneCase> {};

// The scene gets a white 560x330 picture and a painter with the 13 px font already set. It may
// change the pen freely, since nothing is drawn after it.
TEST_P(TextOnBackgroundsTest, IsReadAsShown)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    const SceneCase &c = GetParam();
    QImage image(560, 330, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(OcrCorpus::sansFamily());
    font.setPixelSize(13);
    QPainter p(&image);
    p.setFont(font);
    c.draw(p, font);
    p.end();
    TextRecognizer recognizer(installedLanguages());
    const Recognition r = recognizer.recognize(image);
    const double cer = OcrCorpus::characterErrorRate(c.expected, r.text);
    // The rate is errors divided by expected characters. The four shared lines come to 133
    // characters with their breaks, so a scene of just these passes with two errors (0.015) and
    // fails with three (0.023).
    EXPECT_LE(cer, 0.02) << c.name << ":\n" << r.text.toStdString();
    // Checked apart from the error rate, which drops empty lines before comparing and would not
    // notice surplus ones.
    EXPECT_FALSE(r.text.contains(QLatin1String("\n\n\n")));
}

// Vietnamese and English lines with digits and full stops. The scenes use it both for drawing and
// as the expected text.
const QStringList fourLines = {QStringLiteral("Giá vé tham quan là 45.000 đồng."), QStringLiteral("Trẻ em dưới 6 tuổi được miễn phí."),
                               QStringLiteral("Please save your work before closing."), QStringLiteral("Version 2.4.1 fixes 37 bugs.")};

// `y` is the baseline of the first line, not its top: four lines from 40 with a pitch of 19 have
// their baselines at 40, 59, 78 and 97. The painter keeps the new pen afterwards.
void linesAt(QPainter &p, int x, int y, const QStringList &lines, QColor ink = QColor(0x20, 0x20, 0x20), int pitch = 19)
{
    p.setPen(ink);
    for (const QString &line : lines) {
        p.drawText(x, y, line);
        y += pitch;
    }
}

// The texts are expected from top to bottom, and in the scene with a sidebar the panel comes
// before the page. Breaks between blocks are written as single line breaks, since the comparison
// drops empty lines anyway.
INSTANTIATE_TEST_SUITE_P(
    Scenes, TextOnBackgroundsTest,
    testing::Values(
        SceneCase{"grey_band_touching_the_text",
                  [](QPainter &p, const QFont &) {
                      // The band ends at row 27 and the first baseline is at 40. That leaves 12
                      // rows for 13 px letters and the marks above them, so the text stands right
                      // against the band.
                      p.fillRect(0, 0, 560, 28, QColor(0xc8, 0xc8, 0xc8));
                      linesAt(p, 14, 40, fourLines);
                  },
                  fourLines.join('\n')},
        SceneCase{"red_banner_over_the_text",
                  [](QPainter &p, const QFont &) {
                      // The same closeness with a strong colour that carries light text itself:
                      // the banner ends at row 29, the dark text's first baseline is at 44.
                      p.fillRect(0, 0, 560, 30, QColor(0xc0, 0x1c, 0x28));
                      p.setPen(Qt::white);
                      p.drawText(10, 20, QStringLiteral("Warning: you are using the root account."));
                      linesAt(p, 14, 44, fourLines);
                  },
                  QStringLiteral("Warning: you are using the root account.\n") + fourLines.join('\n')},
        SceneCase{"dark_l_shaped_panel",
                  [](QPainter &p, const QFont &) {
                      // A menu bar joined to a sidebar: the panel fills a fifth of its box.
                      const QColor dark(0x2b, 0x2d, 0x31);
                      // The bar and the sidebar below it meet at y 28 without a gap, so they form
                      // one connected dark area with a light page in its corner.
                      p.fillRect(0, 0, 560, 28, dark);
                      p.fillRect(0, 28, 150, 302, dark);
                      linesAt(p, 12, 19, {QStringLiteral("Tệp   Sửa   Xem   Trợ giúp")}, QColor(0xe0, 0xe0, 0xe0));
                      linesAt(p, 12, 52,
                              {QStringLiteral("Hộp thư đến"), QStringLiteral("Đã gửi"), QStringLiteral("Thư nháp"),
                               QStringLiteral("Lưu trữ"), QStringLiteral("Thùng rác"), QStringLiteral("Cài đặt"),
                               QStringLiteral("Đăng xuất")},
                              QColor(0xe0, 0xe0, 0xe0), 30);
                      // These baselines, 60 to 117, fall between those of the sidebar, which run
                      // from 52 to 232 in steps of 30. Reading straight across the picture would
                      // mix the two texts.
                      linesAt(p, 180, 60, fourLines);
                  },
                  QStringLiteral("Tệp Sửa Xem Trợ giúp\nHộp thư đến\nĐã gửi\nThư nháp\nLưu trữ\nThùng rác\nCài "
                                 "đặt\nĐăng xuất\n") +
                      fourLines.join('\n')},
        SceneCase{"coloured_bar_and_light_panel",
                  [](QPainter &p, const QFont &) {
                      // Three backgrounds in one picture: a blue bar with white text, the grey
                      // window, and a white panel in it that holds the dark text.
                      p.fillRect(0, 0, 560, 330, QColor(0xf0, 0xf0, 0xf0));
                      p.fillRect(0, 0, 560, 32, QColor(0x2b, 0x3b, 0xff));
                      p.setPen(Qt::white);
                      p.drawText(12, 21, QStringLiteral("Cài đặt chung"));
                      p.fillRect(20, 50, 520, 120, Qt::white);
                      linesAt(p, 30, 75, fourLines);
                  },
                  QStringLiteral("Cài đặt chung\n") + fourLines.join('\n')}),
    [](const testing::TestParamInfo<SceneCase> &i) { return std::string(i.param.name); });

TEST(TextRecognizerTest, ATerminalListingGivesOneLinePerLineAndNoEmptyOnes)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    // The columns are padded with runs of spaces. How many the reading returns does not matter, as
    // the error rate is taken after collapsing them.
    const QStringList listing = {
        QStringLiteral("drwxr-xr-x  2 an an  4096 Mar 14 09:12 build"),
        QStringLiteral("-rw-r--r--  1 an an  1824 Mar 14 10:03 CMakeLists.txt"),
        QStringLiteral("-rw-r--r--  1 an an 35149 Mar 14 08:47 COPYING"),
        QStringLiteral("drwxr-xr-x  5 an an  4096 Mar 14 11:30 docs"),
        QStringLiteral("-rw-r--r--  1 an an  7260 Mar 14 14:21 README.md"),
        QStringLiteral("-rwxr-xr-x  1 an an   912 Mar 14 16:05 run.sh"),
        QStringLiteral("drwxr-xr-x 12 an an  4096 Mar 14 13:44 src"),
    };
    QFont font(OcrCorpus::monoFamily());
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    // As high as the lines themselves plus 10 px above and below. The lines follow each other at
    // the font's own spacing, as in a terminal.
    QImage image(480, 20 + int(listing.size()) * fm.lineSpacing(), QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x1f, 0x22));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(0xd8, 0xd8, 0xd8));
    for (int i = 0; i < listing.size(); ++i)
        p.drawText(8, 10 + fm.ascent() + i * fm.lineSpacing(), listing[i]);
    p.end();
    TextRecognizer recognizer(installedLanguages());
    const Recognition r = recognizer.recognize(image);
    // The error rate ignores empty lines, so the count of lines is checked on the raw text: seven
    // drawn, seven expected.
    EXPECT_EQ(r.text.split('\n').size(), listing.size()) << r.text.toStdString();
    EXPECT_LE(OcrCorpus::characterErrorRate(listing.join('\n'), r.text), 0.03) << r.text.toStdString();
}

// Monospaced text as an editor or a terminal shows it, at two pixels per point: underscores
// between words, hyphens and dots with wide room around them, and a block cursor standing
// on a digit (the digit drawn in the background's colour inside it).
TEST(TextRecognizerTest, MonospacedLinesKeepUnderscoresMarksAndTheLetterUnderTheCursor)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    const QStringList lines = {
        QStringLiteral("người_dùng = quản_trị"),
        QStringLiteral("thư_mục = /var/log/ứng-dụng"),
        QStringLiteral("-rw-r--r-- 1 an an 512 việc-cần-làm.md"),
        QStringLiteral("-rw-r--r-- 1 an an 63004 dữ-liệu.txt"),
    };
    QFont font(OcrCorpus::monoFamily());
    // Stands for 13 px text at two device pixels per point.
    font.setPixelSize(26);
    const QFontMetrics fm(font);
    // In a fixed-pitch font the line with the most characters is the widest. That is the third one
    // with 38, and its advance sizes the picture. A longer line added to the list would be cut
    // off.
    QImage image(40 + fm.horizontalAdvance(lines[2]), 40 + int(lines.size()) * fm.lineSpacing(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(20, 20 + fm.ascent() + i * fm.lineSpacing(), lines[i]);
    // The characters before "63004" on the fourth line. Their advance gives the left edge of the
    // cell that the cursor covers, the one with the digit 6.
    const QString before = QStringLiteral("-rw-r--r-- 1 an an ");
    const QRect cell(20 + fm.horizontalAdvance(before), 20 + 3 * fm.lineSpacing(), fm.horizontalAdvance(QLatin1Char('6')),
                     fm.height());
    // The order matters: the block first covers the dark 6 drawn with the line, then the digit is
    // drawn again in white on top of it.
    p.fillRect(cell, QColor(0x20, 0x20, 0x20));
    p.setPen(Qt::white);
    p.drawText(cell.left(), 20 + fm.ascent() + 3 * fm.lineSpacing(), QStringLiteral("6"));
    p.end();
    TextRecognizer recognizer(installedLanguages());
    const QString text = recognizer.recognize(image).text;
    // Collapsing the spaces first makes the counts below compare word gaps and not the width of a
    // gap.
    const QStringList got = OcrCorpus::normalised(text).split(QLatin1Char('\n'));
    ASSERT_EQ(got.size(), lines.size()) << text.toStdString();
    // The engine's own slips (an l for an L) aside, what is checked is what the reading
    // around the engine decides: the underscores, the spaces, the digit in the cursor.
    EXPECT_LE(OcrCorpus::characterErrorRate(lines.join('\n'), text), 0.03) << text.toStdString();
    EXPECT_EQ(got[0].count(QLatin1Char('_')), 2) << got[0].toStdString();
    EXPECT_EQ(got[1].count(QLatin1Char('_')), 1) << got[1].toStdString();
    // The two file lines are full of hyphens and dots. A space wrongly read beside one of them
    // would raise the count, which is five in the third line.
    for (int i : {2, 3})
        EXPECT_EQ(got[i].count(QLatin1Char(' ')), lines[i].count(QLatin1Char(' '))) << got[i].toStdString();
    // The spaces on both sides prove that the digit under the cursor stayed part of its number,
    // neither lost nor split off as a word.
    EXPECT_TRUE(got[3].contains(QLatin1String(" 63004 "))) << got[3].toStdString();
}

// A title, a slide, a poster: letters many times the size of screen text, whose strokes are
// as thick as a panel's flat middle, are read as the words they are.
TEST(TextRecognizerTest, VeryLargeLettersAreRead)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    TextRecognizer recognizer(installedLanguages());
    // Two sizes in regular and bold make four pictures, read by the same recogniser one after the
    // other, so a reading must not disturb the next one.
    for (const int px : {80, 160}) {
        for (const bool bold : {false, true}) {
            QFont font(OcrCorpus::sansFamily());
            font.setPixelSize(px);
            font.setBold(bold);
            const QFontMetrics fm(font);
            const QString text = QStringLiteral("Trần Phạm Lê");
            QImage image(fm.horizontalAdvance(text) + 80, fm.height() + 80, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(40, 40 + fm.ascent(), text);
            p.end();
            // No error allowance here: the text is short, and one wrong letter or mark fails the
            // test. As std::string, a failure prints the two texts legibly.
            EXPECT_EQ(recognizer.recognize(image).text.toStdString(), text.toStdString()) << px << " px, bold " << bold;
        }
    }
}

TEST(PrepareTest, FramesAroundFieldsAreErasedButTheirTextStays)
{
    QImage image = textImage(QStringLiteral("Trần Thị Mỹ Hạnh"), 13, Qt::white, Qt::black, {260, 60});
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // With a one pixel pen this outlines x 5 to 245 and y 5 to 45. Width and height here count the
    // steps between the lines, hence the inclusive end of the loop below.
    p.drawRect(5, 5, 240, 40);
    p.end();
    PrepareOptions options;
    options.scale = 1;
    const QImage grey = prepareForRecognition(image, options).grey;
    // The whole top line must have become pure white, not merely lighter: a remainder could still
    // be taken for a stroke.
    for (int x = 5; x <= 245; ++x)
        EXPECT_EQ(qGray(grey.pixel(x, 5)), 255) << x;
    EXPECT_LT(qGray(grey.pixel(image.width() / 2, 45)), 256);
    TextRecognizer recognizer(installedLanguages());
    // The reading starts from the framed picture, not from `grey`, so it goes through its own
    // preparation.
    EXPECT_EQ(recognizer.recognize(image).text, QStringLiteral("Trần Thị Mỹ Hạnh"));
}

// At two pixels per point a field's top and bottom are drawn lighter than its sides, which
// then stand alone beside the text like brackets; a drop-down's arrow stands alone too; and
// two buttons side by side are one line of text.
TEST(PrepareTest, FieldSidesArrowsAndButtonsInARowAreReadAsTheLineTheyShow)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    QImage image(620, 190, QImage::Format_RGB32);
    image.fill(QColor(0xef, 0xef, 0xef));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(OcrCorpus::sansFamily());
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(20, 20, 160, 44), Qt::AlignVCenter, QStringLiteral("Thành phố:"));
    // With antialiasing, a one pixel line centred on a half coordinate covers one pixel row or
    // column fully instead of two by half.
    const QRectF field(190.5, 20.5, 400, 44);
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(field, 4, 4);
    // The sides are darker and wider than the outline, and they stop 2 px short of its ends. That
    // leaves two upright strokes standing free beside the text.
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 2));
    p.drawLine(QPointF(field.left() + 1, field.top() + 2), QPointF(field.left() + 1, field.bottom() - 2));
    p.drawLine(QPointF(field.right() - 1, field.top() + 2), QPointF(field.right() - 1, field.bottom() - 2));
    p.setPen(Qt::black);
    p.drawText(field.toRect().adjusted(8, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Đà Nẵng"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    // A filled triangle 16 px wide and 8 px high, inside the field near its right edge at 590. It
    // must add no character to the line.
    const QPointF arrow[3] = {{560, 38}, {576, 38}, {568, 46}};
    p.drawPolygon(arrow, 3);
    p.setBrush(Qt::NoBrush);
    // The buttons cover x 300 to 439 and 450 to 589 at the same height. Only 10 px separate their
    // frames, but the words in them are much further apart, and the two still have to come out as
    // one line.
    for (const auto &[left, text] : {std::pair{300, QStringLiteral("Hủy")}, std::pair{450, QStringLiteral("Lưu")}}) {
        const QRect button(left, 120, 140, 46);
        p.setPen(QColor(0xb0, 0xb0, 0xb0));
        p.drawRoundedRect(button, 3, 3);
        p.setPen(Qt::black);
        p.drawText(button, Qt::AlignCenter, text);
    }
    p.end();
    TextRecognizer recognizer(installedLanguages());
    const QString text = recognizer.recognize(image).text;
    EXPECT_EQ(OcrCorpus::normalised(text).toStdString(), "Thành phố: Đà Nẵng\nHủy Lưu");
}

TEST(PrepareTest, SmallScreenTextIsScaledUpAndHiDpiTextIsNot)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    struct Row {
        int px;
        double minScale, maxScale;
    };
    // A range is given where the scale follows from the measured height of the letters. For 26 and
    // 32 px the bounds are equal: such text must keep a scale of exactly 1.
    for (const Row &row : {Row{11, 2, 2.5}, Row{13, 1.5, 2}, Row{16, 1.5, 2}, Row{26, 1, 1}, Row{32, 1, 1}}) {
        const QImage image = textImage(QStringLiteral("Giá vé tham quan là 45.000 đồng"), row.px, Qt::white, Qt::black);
        const PreparedImage prepared = prepareForRecognition(image);
        EXPECT_GE(prepared.scale, row.minScale) << row.px << " px, letters " << prepared.letterHeight;
        EXPECT_LE(prepared.scale, row.maxScale) << row.px << " px, letters " << prepared.letterHeight;
        // Preparation records the scale but leaves the picture at its own size, so places found in
        // it are still places on the screen. The enlargement is done per block in
        // blockForReading().
        EXPECT_EQ(prepared.grey.size(), image.size());
        // A block covering the whole picture, so its width must be the image's width times the
        // scale: 200 px at scale 1.5 would give 300.
        const QImage block = blockForReading(prepared, {prepared.grey.rect(), false, kNoGroup});
        EXPECT_EQ(block.width(), qRound(image.width() * prepared.scale));
    }
}

// --- codes -----------------------------------------------------------------------------------

QImage barcode(const std::string &text, ZXing::BarcodeFormat format, int w, int h)
{
    // The margin leaves the white border that a reader needs around the bars. The image takes its
    // size from the matrix and not from `w` and `h`, since the writer may return another size than
    // the one asked for.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, w, h);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.scanLine(y)[x] = bits.get(x, y) ? 0 : 255;
    return image;
}

TEST(CodeReaderTest, ListsEveryCodeInReadingOrderLightOnDarkToo)
{
    const QImage first = Donate::renderQr(Donate::encodeQr("https://example.com/a?b=1"), 120);
    const QImage second = Donate::renderQr(Donate::encodeQr("Chuyển khoản 45.000 đ"), 120);
    // The last digit is the check digit. The first twelve, weighted 1 and 3 in turn, add up to 89,
    // and 1 brings that to a multiple of ten. A number with a wrong check digit would not be a
    // valid code.
    const QImage ean = barcode("4006381333931", ZXing::BarcodeFormat::EAN13, 200, 80);
    QImage page(520, 320, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.drawImage(300, 20, second); // same row as `first`, to its right
    p.drawImage(20, 30, first);
    p.drawImage(20, 220, ean);
    p.end();
    // `second` lies 10 px higher than `first` and was drawn before it, yet is expected after it.
    // Codes that overlap in height count as one row, read from left to right; sorting by the top
    // edge alone would swap them.
    const QList<RecognizedCode> codes = readCodes(page);
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0].text, "https://example.com/a?b=1");
    EXPECT_EQ(codes[0].format, "QRCode");
    EXPECT_EQ(codes[1].text, QStringLiteral("Chuyển khoản 45.000 đ"));
    EXPECT_EQ(codes[2].text, "4006381333931");
    EXPECT_EQ(codes[2].format, "EAN-13");

    // The code alone with its colours swapped: light modules on a dark ground must give the same
    // text.
    QImage inverted = first.convertToFormat(QImage::Format_RGB32);
    inverted.invertPixels();
    const QList<RecognizedCode> light = readCodes(inverted);
    ASSERT_EQ(light.size(), 1);
    EXPECT_EQ(light[0].text, "https://example.com/a?b=1");
}

// A grid of codes as a sheet of labels or a page of tickets shows them: each one read, once,
// with its place, and none of them read as text.
TEST(CodeReaderTest, EveryCodeOfAGridIsReadOnce)
{
    struct Grid {
        int side, cell, gap;
    };
    // The first grid is 390 px wide and high (2 x 180 + 30), the second 874 px (10 x 86 + 14) with
    // 100 codes. The page starts and ends with a gap, so the outer codes keep their white border
    // too.
    for (const Grid &grid : {Grid{2, 150, 30}, Grid{10, 72, 14}}) {
        QImage page(grid.side * (grid.cell + grid.gap) + grid.gap, grid.side * (grid.cell + grid.gap) + grid.gap,
                    QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        for (int r = 0; r < grid.side; ++r)
            for (int c = 0; c < grid.side; ++c)
                p.drawImage(grid.gap + c * (grid.cell + grid.gap), grid.gap + r * (grid.cell + grid.gap),
                            Donate::renderQr(Donate::encodeQr(QStringLiteral("ve-%1-%2").arg(r).arg(c).toUtf8()), grid.cell));
        p.end();
        const QList<RecognizedCode> codes = readCodes(page);
        QStringList texts;
        for (const RecognizedCode &code : codes)
            texts << code.text;
        // Row by row, as the texts were drawn. Comparing the joined lists shows a missing code, a
        // repeated one and a wrong order alike.
        QStringList expected;
        for (int r = 0; r < grid.side; ++r)
            for (int c = 0; c < grid.side; ++c)
                expected << QStringLiteral("ve-%1-%2").arg(r).arg(c);
        EXPECT_EQ(texts.join(" ").toStdString(), expected.join(" ").toStdString()) << grid.side << "x" << grid.side;
        for (const RecognizedCode &code : codes)
            EXPECT_EQ(code.format, "QRCode");
        // The small grid also goes through the whole recogniser, to see that the places of the
        // found codes are kept out of the text.
        if (grid.side == 2) {
            TextRecognizer recognizer(installedLanguages());
            const Recognition r = recognizer.recognize(page);
            EXPECT_EQ(r.codes.size(), 4);
            EXPECT_TRUE(r.text.isEmpty()) << "the codes came back as text: " << r.text.toStdString();
        }
    }
}

TEST(CodeReaderTest, OnlyHttpAndHttpsAreLinks)
{
    struct Row {
        const char *text;
        bool link;
    };
    // The rows fix the rules: spaces around the address are ignored, the scheme may be in
    // capitals, a host must follow it, and a space inside the address rules it out. Other schemes,
    // and text without one, are not links.
    for (const Row &row : {Row{"https://example.com/path?q=1", true}, Row{"http://example.com", true},
                           Row{"  https://example.com  ", true}, Row{"HTTPS://EXAMPLE.COM", true},
                           Row{"javascript:alert(1)", false}, Row{"file:///etc/passwd", false},
                           Row{"ftp://example.com", false}, Row{"https://", false}, Row{"example.com", false},
                           Row{"https://exa mple.com", false}, Row{"WIFI:S:net;T:WPA;P:secret;;", false}}) {
        // The outer parentheses are needed because the commas inside the braces would otherwise
        // split the macro's arguments.
        EXPECT_EQ((RecognizedCode{"QRCode", row.text, {}}).isWebLink(), row.link) << row.text;
    }
}

TEST(TextRecognizerTest, CodeAndTextTogetherGiveTheCodeFirstAndNoGarbageFromIt)
{
    // The explicit size leaves room at the right for the code at x 250 to 399, well clear of the
    // short text that starts at x 20.
    QImage page = textImage(QStringLiteral("Quét mã để thanh toán"), 14, Qt::white, Qt::black, {420, 200});
    QPainter p(&page);
    p.drawImage(250, 30, Donate::renderQr(Donate::encodeQr("https://example.com/pay"), 150));
    p.end();
    TextRecognizer recognizer(installedLanguages());
    const Recognition r = recognizer.recognize(page);
    EXPECT_EQ(r.status, Recognition::Status::ok);
    ASSERT_EQ(r.codes.size(), 1);
    EXPECT_EQ(r.codes[0].text, "https://example.com/pay");
    // Exact equality, so one character read out of the code's modules is enough to fail.
    EXPECT_EQ(r.text, QStringLiteral("Quét mã để thanh toán"));
}

// A code too damaged to decode (stains across its middle) is still a code: its modules are
// not read as letters, dark on light or light on dark.
TEST(TextRecognizerTest, ACodeThatCannotBeDecodedGivesNoGarbageText)
{
    TextRecognizer recognizer(installedLanguages());
    for (const bool lightOnDark : {false, true}) {
        QImage page = textImage(QStringLiteral("Quét mã để thanh toán"), 14, Qt::white, Qt::black, {420, 200});
        // A longer address than in the test above gives the stains more data to hit. The copy is
        // converted to a format that QPainter can draw on, which an indexed picture is not.
        QImage qr = Donate::renderQr(Donate::encodeQr("https://example.com/pay/2027/01/invoice-0042"), 150)
                        .convertToFormat(QImage::Format_RGB32);
        {
            // Five bars, at y 55, 64, 73, 82 and 91, each 4 px high and from x 40 to 109. The
            // painter's scope ends before the code is drawn onto the page.
            QPainter stain(&qr);
            // Bars across the data between the finders: they stay whole, the data does not.
            for (int y = 55; y < 95; y += 9)
                stain.fillRect(40, y, 70, 4, Qt::black);
        }
        QPainter p(&page);
        p.drawImage(250, 30, qr);
        p.end();
        // Inverts the text along with the code, so the expected result is the same for both turns
        // of the loop.
        if (lightOnDark)
            page.invertPixels();
        const Recognition r = recognizer.recognize(page);
        EXPECT_TRUE(r.codes.isEmpty()) << lightOnDark;
        EXPECT_EQ(r.text.toStdString(), "Quét mã để thanh toán") << lightOnDark;
    }
}

// --- the program's recogniser ------------------------------------------------------------------

TEST(RecognitionServiceTest, EnginesStayForTheNextReadingAndGoWhenUnused)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    RecognitionService::Options options;
    // The callback below captures this list by reference, so it is declared before the service
    // that calls the callback and outlives it.
    QStringList languages = {"eng"};
    // Asked for the options at a reading instead of storing them once. Changing `languages` later
    // in the test is therefore enough to switch the service over.
    options.current = [&] {
        TextRecognizer::Options o = installedLanguages();
        o.languages = languages;
        return o;
    };
    // Short enough for the test to see the engines go, which the wait further down allows far more
    // time for.
    options.idleRelease = std::chrono::milliseconds(200);
    RecognitionService service(options);
    int released = 0;
    QObject::connect(&service, &RecognitionService::released, [&] { ++released; });
    const QImage page = textImage("Please save your work", 14, Qt::white, Qt::black);
    EXPECT_FALSE(service.holdsEngines());
    EXPECT_EQ(service.recognize(page).text, "Please save your work");
    EXPECT_TRUE(service.holdsEngines());
    // A reading from a worker thread restarts the idle time in the service's own thread.
    std::thread worker([&] { EXPECT_EQ(service.recognize(page).text, "Please save your work"); });
    // This thread stands still here until the worker's reading is done, so that reading must be
    // able to finish without any event being handled in the service's own thread.
    worker.join();
    EXPECT_TRUE(waitFor([&] { return !service.holdsEngines(); }, 5'000, 20)) << "the engines were never given back";
    // Two readings but a single release: the second one restarted the idle time and did not leave
    // a release of its own behind.
    EXPECT_EQ(released, 1);
    // A change of languages takes effect at the next reading, and reading works after a release.
    languages = {"vie", "eng"};
    // Needs the newly added Vietnamese data and engines made afresh, as the former ones were just
    // released.
    EXPECT_EQ(service.recognize(textImage("Đóng cửa sổ", 14, Qt::white, Qt::black)).text, QStringLiteral("Đóng cửa sổ"));
}

// --- errors and cancelling -------------------------------------------------------------------

TEST(TextRecognizerTest, MissingLanguageDataNamesThePackagesToInstall)
{
    QTemporaryDir empty;
    TextRecognizer none(installedLanguages(empty.path()));
    const Recognition r = none.recognize(textImage("hello", 14, Qt::white, Qt::black));
    EXPECT_EQ(r.status, Recognition::Status::noLanguageData);
    // The packages are listed in the order of the languages asked for.
    EXPECT_EQ(r.missingPackages, (QStringList{"tesseract-ocr-vie", "tesseract-ocr-eng"}));
    EXPECT_TRUE(r.detail.contains("tesseract-ocr-vie"));

    // One language of two installed: its text is read, the other's package is named.
    QTemporaryDir half;
    // A link is enough to make a directory that holds one real language, without copying its data.
    ASSERT_TRUE(QFile::link(OcrLanguages::dataDir() + "/eng.traineddata", half.filePath("eng.traineddata")));
    TextRecognizer english(installedLanguages(half.path()));
    const Recognition e = english.recognize(textImage("Please save your work", 14, Qt::white, Qt::black));
    // A missing language does not fail the reading while another one is there; the caller learns
    // of it through missingPackages.
    EXPECT_EQ(e.status, Recognition::Status::ok);
    EXPECT_EQ(e.text, "Please save your work");
    EXPECT_EQ(e.missingPackages, QStringList{"tesseract-ocr-vie"});
}

TEST(TextRecognizerTest, BlankAndTinyImagesHoldNothing)
{
    TextRecognizer recognizer(installedLanguages());
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(recognizer.recognize(blank).status, Recognition::Status::nothingFound);
    // Smaller than any letter, though it is all ink: it must end as "nothing found" and not break
    // the layout.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    EXPECT_EQ(recognizer.recognize(dot).status, Recognition::Status::nothingFound);
    // A null image is a different case from an empty page: there is nothing to look at, so the
    // status speaks of the image and not of its content.
    EXPECT_EQ(recognizer.recognize(QImage()).status, Recognition::Status::unreadableImage);
}

TEST(TextRecognizerTest, CancellingStopsAReadingInProgress)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    const QImage screen = OcrCorpus::interfaceScreen().image;
    TextRecognizer recognizer(installedLanguages());
    // Set before the reading begins, so this first call must notice the flag without waiting for
    // any work to finish.
    std::atomic_bool cancel{true};
    EXPECT_EQ(recognizer.recognize(screen, &cancel).status, Recognition::Status::cancelled);

    // Set while Tesseract is busy: the reading of a whole screen takes far longer than
    // the pause, on any machine.
    cancel = false;
    // The thread uses `cancel` by reference. It is joined right after the reading and before any
    // check, so the flag outlives it on each path.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancel = true;
    });
    const Recognition r = recognizer.recognize(screen, &cancel);
    canceller.join();
    EXPECT_EQ(r.status, Recognition::Status::cancelled);
    // What was read up to the cancelling is dropped and not returned as a partial text.
    EXPECT_TRUE(r.text.isEmpty());
    // The engines are fine afterwards.
    EXPECT_EQ(recognizer.recognize(textImage("Đóng cửa sổ", 14, Qt::white, Qt::black)).text,
              QStringLiteral("Đóng cửa sổ"));
}

// Writes the chunks as PNG orders them: length, type, data, checksum, with numbers in big-endian
// order. The checksums are computed so that the header is valid and a decoder gets as far as the
// announced size.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // A PNG signature, an IHDR chunk and an empty IDAT: a header that announces a size, and
    // no pixels.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // Type and data are collected together because the checksum covers both, while the length
    // written before them is not part of it.
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    // The length is passed because the bytes include zeros, at which a plain C string would end.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    // The length counts the data without the type: 4 for the width, 4 for the height and the 5
    // bytes above make 13.
    qToBigEndian(quint32(13), be);
    bytes.append(be, 4);
    bytes.append(ihdr);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(ihdr.constData()), uInt(ihdr.size()))), be);
    bytes.append(be, 4);
    // A zero length followed by the type, again with an explicit count. With no data in the chunk,
    // its checksum covers the four letters alone.
    bytes.append("\0\0\0\0IDAT", 8);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>("IDAT"), 4)), be);
    bytes.append(be, 4);
    return bytes;
}

struct CommandCase {
    const char *name;
    QByteArray bytes;
    // One of the values named in ReadTextCommand, such as badImage or nothingFound.
    int exit;
    const char *error; // part of the message
};

class ReadTextCommandTest : public testing::TestWithParam<CommandCase> {};

// Runs the command on bytes in memory, so neither a file nor a process is needed. The message is
// matched in part, which leaves its wording free around the words that matter.
TEST_P(ReadTextCommandTest, ExitStatusAndMessage)
{
    const CommandCase &c = GetParam();
    TextRecognizer recognizer(installedLanguages());
    const ReadTextCommand::Outcome outcome = ReadTextCommand::run(c.bytes, recognizer);
    EXPECT_EQ(outcome.exit, c.exit);
    EXPECT_TRUE(outcome.error.contains(QLatin1String(c.error))) << outcome.error.toStdString();
}

QImage white(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The cut at 60 bytes lies behind the 33 bytes of signature and header (8 + 25), so the size is
// known but the pixels are incomplete. For the huge header the message has to name 100000x100000,
// a size that nothing but the header can supply.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextCommandTest,
    testing::Values(CommandCase{"not_an_image", "hello, world", ReadTextCommand::badImage, "not a readable image"},
                    CommandCase{"truncated_png", png(white(64, 64)).left(60), ReadTextCommand::badImage,
                                "not a readable image"},
                    CommandCase{"huge_header", pngClaiming(100000, 100000), ReadTextCommand::badImage,
                                "100000x100000"},
                    CommandCase{"blank_page", png(white(200, 100)), ReadTextCommand::nothingFound, "no text"},
                    CommandCase{"empty_file", QByteArray(), ReadTextCommand::badImage, "not a readable image"}),
    [](const testing::TestParamInfo<CommandCase> &i) { return std::string(i.param.name); });

TEST(ReadTextCommandTest, NothingPrintedCanDriveTheTerminal)
{
    struct Row {
        QString in;
        bool keepNewlines;
        QString out;
    };
    for (const Row &row : {Row{QStringLiteral("\x1b]0;owned\x07\x1b[31mred"), false, QStringLiteral("\\x1b]0;owned\\x07\\x1b[31mred")},
                           Row{QStringLiteral("a\nb\tc\r"), false, QStringLiteral("a\\x0ab\\x09c\\x0d")},
                           Row{QStringLiteral("a\u200Bb\uFEFF"), false, QStringLiteral("a\\u200bb\\ufeff")},
                           Row{QStringLiteral("a\nb"), true, QStringLiteral("a\nb")},
                           Row{QString::fromUtf8("x\xc2\x9b" "2J"), false, QStringLiteral("x\\x9b2J")},
                           Row{QStringLiteral("abc\u202Efdp.exe"), false, QStringLiteral("abc\\u202efdp.exe")},
                           Row{QStringLiteral("Chuyển khoản 45.000 đ"), false, QStringLiteral("Chuyển khoản 45.000 đ")}}) {
        EXPECT_EQ(SafeText::forTerminal(row.in, row.keepNewlines).toStdString(), row.out.toStdString());
    }
    // A code that carries an escape sequence comes out escaped, on its line, with its kind.
    QImage page(240, 240, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.drawImage(20, 20, Donate::renderQr(Donate::encodeQr("\x1b[2Jgone"), 200));
    p.end();
    TextRecognizer recognizer(installedLanguages());
    // Goes the whole way, from the picture through decoding to the printed bytes, to show that the
    // command itself applies the escaping.
    const ReadTextCommand::Outcome outcome = ReadTextCommand::run(png(page), recognizer);
    EXPECT_EQ(outcome.out.toStdString(), "QRCode: \\x1b[2Jgone\n");
}

TEST(ReadTextCommandTest, FilesAreLookedAtBeforeTheyAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    struct Row {
        QString path;
        const char *error;
    };
    const QString fifo = dir.filePath("fifo");
    // Opening a FIFO for reading waits until somebody writes to it. If the kind of file were not
    // checked first, the test would hang here instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString svg = dir.filePath("text.svg");
    {
        QFile f(svg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="80"><text x="10" y="40">Hello</text></svg>)");
    }
    // Each path must give a null image and a message of its own. /dev/zero has no end, so it too
    // has to be turned away before anything is read from it.
    for (const Row &row : {Row{"/dev/zero", "not a regular file"}, Row{fifo, "not a regular file"},
                           Row{dir.path(), "not a regular file"}, Row{dir.filePath("none.png"), "no such file"},
                           Row{svg, "SVG"}}) {
        // Cleared for each row, so that a message left by the row before cannot satisfy the check.
        error.clear();
        EXPECT_TRUE(ReadTextCommand::readImageFile(row.path, &error).isNull()) << row.path.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(row.error))) << row.path.toStdString() << ": " << error.toStdString();
    }
    // Within the 40 megapixels, an image larger than Qt's own allocation limit is read.
    const QString big = dir.filePath("big.png");
    {
        // 36 million pixels, below the 40 allowed. At four bytes each they take 144 million bytes
        // once decoded, while the file stays small because the picture has one colour.
        QImage image(6000, 6000, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        ASSERT_TRUE(image.save(big));
    }
    error.clear();
    const QImage read = ReadTextCommand::readImageFile(big, &error);
    // The size is enough to prove success, since a failed reading returns a null image; the
    // message is printed to say why.
    EXPECT_EQ(read.size(), QSize(6000, 6000)) << error.toStdString();
}

TEST(ReadTextCommandTest, PrintsCodesThenAnEmptyLineThenTheText)
{
    ASSERT_TRUE(OcrCorpus::loadFonts());
    QImage page = textImage(QStringLiteral("Hóa đơn số 12"), 14, Qt::white, Qt::black, {420, 200});
    QPainter p(&page);
    p.drawImage(250, 30, Donate::renderQr(Donate::encodeQr("HD-0012"), 150));
    p.end();
    TextRecognizer recognizer(installedLanguages());
    const ReadTextCommand::Outcome outcome = ReadTextCommand::run(png(page), recognizer);
    EXPECT_EQ(outcome.exit, ReadTextCommand::found);
    // A code takes one line beginning with its format, an empty line follows, then the text, and
    // the output ends with a line break. Scripts can tell the two parts apart by that empty line.
    EXPECT_EQ(QString::fromUtf8(outcome.out), QStringLiteral("QRCode: HD-0012\n\nHóa đơn số 12\n"));
}

} // namespace
