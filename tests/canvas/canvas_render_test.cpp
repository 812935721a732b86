// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "ImageCompare.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/MarkCache.h"
#include "export/Picture.h"

#include <QDir>
#include <QPainter>

#include <iostream>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using CanvasRenderer::render;

// Exact palette entries, since several tests compare probed pixels with them for equality. Red is
// also the default colour of mark.
const QColor red = Palette::colors()[0];
const QColor yellow = Palette::colors()[2];
const QColor green = Palette::colors()[3];
const QColor blue = Palette::colors()[4];

// Leaves the mark's size at its default; a test that needs another one sets it afterwards, as the
// note test does.
Annotation mark(Tool t, QList<QPointF> points, QColor c = red, QString text = {})
{
    return Annotation{t, std::move(points), c, std::move(text)};
}

// A soft checkered pattern, so translucent and pixelated marks show what lies beneath.
QImage patternBase(QSize points, qreal dpr = 1)
{
    // The image is allocated in device pixels: 200 x 120 points at ratio 2 give 400 x 240.
    QImage img(QSize(qRound(points.width() * dpr), qRound(points.height() * dpr)), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Pixels are mapped back to points, so the pattern is the same picture at each ratio:
            // at 2x, pixels 16 to 31 are points 8 to 15, the second square.
            const int px = int(x / dpr), py = int(y / dpr);
            // Squares are 8 points wide and alternate red between 150 and 200. Green would pass
            // 255 after column 231 and blue after row 125; the bases used here, at most 200 x 120
            // points, stay below that and do not wrap.
            const int check = ((px / 8 + py / 8) % 2) * 50;
            img.setPixel(x, y, qRgb(150 + check, 140 + px / 2, 130 + py));
        }
    img.setDevicePixelRatio(dpr);
    return img;
}

QImage flatBase(QSize points, QColor c = Qt::white, qreal dpr = 1)
{
    QImage img(points * dpr, QImage::Format_RGB32);
    img.fill(c);
    img.setDevicePixelRatio(dpr);
    return img;
}

// Columns of grey that step by 10 per pixel: block averages are easy to predict.
QImage rampBase(QSize size)
{
    // Column 25 holds 250 and column 26 wraps to 4, so simple averages hold for boxes within the
    // first 26 columns.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x * 10 % 256, x * 10 % 256, x * 10 % 256));
    return img;
}

// Reads red alone, which is enough because the ramp has three equal channels.
int grey(const QImage &img, int x, int y)
{
    return qRed(img.pixel(x, y));
}

// ---------------------------------------------------------------------------------------
// Golden images: each mark kind on the same base, compared with the checked-in picture.
// Tolerance: every channel within 16 of the golden on at least 99.8 % of the pixels, which
// absorbs antialiasing noise but not a moved, resized or recoloured mark. Set
// TESSEL_UPDATE_GOLDEN=1 to write the pictures again (then look at them).

struct GoldenCase {
    // Serves as the test name suffix and as the picture's file name, so it has to be unique and
    // made of letters, digits or underscores.
    const char *name;
    QList<Annotation> marks;
};

// Found by googletest through argument-dependent lookup; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const GoldenCase &c, std::ostream *os)
{
    *os << c.name;
}

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MarkMatchesItsGoldenImage)
{
    const GoldenCase &c = GetParam();
    const QImage out = render(patternBase(QSize(160, 100)), c.marks);
    const QString path = QStringLiteral(TESSEL_TEST_DATA "/golden/%1.png").arg(QLatin1String(c.name));
    // Update mode writes the picture and then skips, so such a run is not reported as a pass
    // without a comparison.
    if (qEnvironmentVariableIsSet("TESSEL_UPDATE_GOLDEN")) {
        QDir().mkpath(QStringLiteral(TESSEL_TEST_DATA "/golden"));
        ASSERT_TRUE(out.save(path));
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    const QImage golden(path);
    // A missing or unreadable file loads as a null image; stopping here names the path instead of
    // reporting a size mismatch.
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
    const ImageDifference d = compareImages(out, golden, 16);
    // On 160 x 100 = 16000 pixels, 0.002 allows 32 of them to differ by more than 16. The size has
    // to be tested as well, because compareImages leaves the fraction at 0 when the sizes differ.
    const bool matches = d.sameSize && d.overThreshold <= 0.002;
    // The rendered picture is saved before the assertions, since a failed ASSERT leaves the test
    // at once. A match asks for no path and writes nothing.
    const QString actual = matches ? QString() : failureImagePath(QStringLiteral("%1-actual.png").arg(QLatin1String(c.name)));
    if (!matches)
        out.save(actual);
    ASSERT_TRUE(d.sameSize) << "actual image: " << actual.toStdString();
    EXPECT_LE(d.overThreshold, 0.002) << c.name << ": largest channel difference " << d.maxChannel
                                      << "; actual image: " << actual.toStdString();
}

// The number case depends on list order: its discs are labelled 1, 2 and 3 from left to right. The
// function at the end names each instance after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, GoldenTest,
    testing::Values(
        GoldenCase{"pen", {mark(Tool::pen, {{10, 80}, {40, 20}, {70, 70}, {100, 30}, {150, 50}})}},
        // The stroke crosses itself: one translucent layer, no darker crossing.
        GoldenCase{"highlight", {mark(Tool::highlight, {{10, 20}, {150, 80}, {150, 20}, {10, 80}}, yellow)}},
        // Corners given bottom-right first: the same box as the other way round.
        GoldenCase{"rect", {mark(Tool::rect, {{140, 85}, {20, 15}}, green)}},
        GoldenCase{"ellipse", {mark(Tool::ellipse, {{20, 15}, {140, 85}}, blue)}},
        GoldenCase{"arrow", {mark(Tool::arrow, {{20, 85}, {140, 15}})}},
        GoldenCase{"text", {mark(Tool::text, {{12, 36}}, red, QStringLiteral("Sửa chỗ này"))}},
        GoldenCase{"number",
                   {mark(Tool::number, {{30, 50}}), mark(Tool::number, {{80, 50}}, blue),
                    mark(Tool::number, {{130, 50}}, Qt::black)}},
        GoldenCase{"blur", {mark(Tool::blur, {{15, 10}, {145, 90}})}}),
    [](const testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Pixelation.

TEST(PixelateTest, A25By9BoxBecomesTwoBlocksOfTheAverageBeneath)
{
    const QImage base = rampBase(QSize(40, 20));
    const QImage out = render(base, {mark(Tool::blur, {{0, 0}, {25, 9}})});
    // Block 0 averages columns 0-11 (grey 0..110), block 1 columns 12-24 (120..240).
    for (int y = 0; y < 9; ++y) {
        // The mean of 0, 10, ... 110 is 55, and that of 120, 130, ... 240 is 180.
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(grey(out, x, y), 55) << x << "," << y;
        // Column 12 is left out: two equal blocks over 25 columns meet at 12.5, in the middle of
        // that column.
        for (int x = 13; x < 25; ++x)
            ASSERT_EQ(grey(out, x, y), 180) << x << "," << y;
    }
    // Nothing outside the box changes.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(out.pixel(x, 9), base.pixel(x, 9));
    // Column 25 is the first one past the box, as row 9 is the first one below it.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(out.pixel(25, y), base.pixel(25, y));
}

TEST(PixelateTest, A9By9BoxIsOneBlock)
{
    // The corners come bottom-right first, so the box has to be normalised before it is split into
    // blocks.
    const QImage out = render(rampBase(QSize(20, 20)), {mark(Tool::blur, {{9, 9}, {0, 0}})});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(grey(out, x, y), 40) << x << "," << y; // mean of 0, 10, ... 80
    // Column 9 lies just outside and keeps its own grey, 9 x 10.
    EXPECT_EQ(grey(out, 9, 0), 90);
}

TEST(PixelateTest, RegionsUnderTwoByTwoDrawNothing)
{
    const QImage base = rampBase(QSize(20, 50));
    // This box is 40 high but 1.5 wide; one short side is enough to drop the region.
    EXPECT_TRUE(samePixels(render(base, {mark(Tool::blur, {{3, 2}, {4.5, 42}})}), base));
    // Lies wholly outside the picture, so clipping leaves no area at all.
    EXPECT_TRUE(samePixels(render(base, {mark(Tool::blur, {{-30, -30}, {-5, -5}})}), base));
    EXPECT_TRUE(samePixels(render(base, {mark(Tool::blur, {{19, 5}, {40, 30}})}), base)); // 1 wide inside
}

TEST(PixelateTest, ABoxPastTheEdgePixelatesOnlyTheInside)
{
    const QImage base = patternBase(QSize(60, 40));
    // The box measures 40 x 35, yet the block grid is laid over the part inside the picture.
    const QImage out = render(base, {mark(Tool::blur, {{-20, -15}, {20, 20}})});
    // Inside: 20 x 20 points as 2 x 2 blocks of 10, each flat.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            const QRgb first = out.pixel(bx * 10, by * 10);
            for (int y = by * 10; y < by * 10 + 10; ++y)
                for (int x = bx * 10; x < bx * 10 + 10; ++x)
                    ASSERT_EQ(out.pixel(x, y), first) << x << "," << y;
        }
    // Flat blocks alone would also pass if the whole area had one colour; neighbours must differ.
    EXPECT_NE(out.pixel(0, 0), out.pixel(10, 0));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (x >= 20 || y >= 20) {
                ASSERT_EQ(out.pixel(x, y), base.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(PixelateTest, BlurSamplesTheImageNotTheMarksBeneathAndLiesUnderLaterMarks)
{
    const QImage base = patternBase(QSize(100, 60));
    const Annotation blur = mark(Tool::blur, {{5, 5}, {95, 55}});
    const Annotation box = mark(Tool::rect, {{30, 20}, {70, 40}}, blue);
    const QImage blurLast = render(base, {box, blur});
    // Drawing order moves the blur to the front in both lists. If it sampled the canvas instead of
    // the base, or ran in list order, the rectangle would be pixelated in one of the two pictures.
    EXPECT_TRUE(samePixels(blurLast, render(base, {blur, box})));
    // The rectangle's stroke shows on top of the blocks.
    EXPECT_EQ(blurLast.pixel(30, 30), blue.rgb());
    // Shows that the rectangle is really drawn; were it lost from both pictures, the equality
    // above would still hold.
    EXPECT_FALSE(samePixels(blurLast, render(base, {blur})));
}

// ---------------------------------------------------------------------------------------
// Geometry and numbering.

TEST(ArrowTest, ShaftStopsShortOfTheTipAndTheHeadOpensAtPiOverSeven)
{
    const CanvasRenderer::ArrowGeometry g = CanvasRenderer::arrowGeometry({0, 0}, {100, 0});
    // The shaft stops 14.4 before the tip, 0.8 of the head's length of 18. The base of the head
    // lies at 100 - 18 x cos(pi/7), about 83.8, so the shaft ends inside the head and leaves no
    // gap.
    EXPECT_NEAR(g.shaftEnd.x(), 85.6, 1e-9);
    EXPECT_NEAR(g.shaftEnd.y(), 0, 1e-9);
    EXPECT_EQ(g.head[0], QPointF(100, 0));
    for (int i : {1, 2}) {
        const QPointF back = g.head[size_t(i)] - QPointF(100, 0);
        EXPECT_NEAR(std::hypot(back.x(), back.y()), 18, 1e-9);
        // Negating x measures the angle from the line back along the shaft, and the absolute value
        // accepts either side.
        EXPECT_NEAR(std::abs(std::atan2(back.y(), -back.x())), M_PI / 7, 1e-9);
    }
    EXPECT_LT(g.head[1].y() * g.head[2].y(), 0); // one corner either side

    // Equal points give no direction to follow, yet the head must still have a definite shape.
    const CanvasRenderer::ArrowGeometry still = CanvasRenderer::arrowGeometry({5, 5}, {5, 5});
    EXPECT_LT(still.head[1].x(), 5); // the head points towards +x
    EXPECT_LT(still.head[2].x(), 5);
}

TEST(ArrowTest, RenderedArrowCoversShaftAndHeadOnly)
{
    const QImage out = render(flatBase(QSize(130, 100)), {mark(Tool::arrow, {{10, 50}, {110, 50}})});
    auto isRed = [&](int x, int y) { return out.pixel(x, y) == red.rgb(); };
    auto isWhite = [&](int x, int y) { return out.pixel(x, y) == qRgb(255, 255, 255); };
    EXPECT_TRUE(isRed(60, 49) && isRed(60, 50)); // shaft, 4 wide
    // The shaft covers rows 48 to 51; rows 47 and 52 are left unchecked between it and these
    // probes.
    EXPECT_TRUE(isWhite(60, 46) && isWhite(60, 53));
    // Exact red needs a fully covered pixel. Pixel (100, 53) ends at (101, 54), 9 back from the
    // tip, where the half width is 9 x tan(pi/7) = 4.33 and the head reaches down to 54.33.
    EXPECT_TRUE(isRed(100, 53) && isRed(100, 46)); // head, 4.8 either side at x = 100
    EXPECT_TRUE(isWhite(100, 56) && isWhite(100, 43));
    EXPECT_TRUE(isRed(95, 55));    // near a base corner (93.8, 57.8)
    EXPECT_TRUE(isWhite(91, 56));  // behind the base: only the shaft there
    EXPECT_TRUE(isWhite(112, 50)); // past the tip
}

// Bounds of the white label glyphs inside a number disc (the outline ring excluded).
QRect labelInk(const QImage &img, QPointF centre)
{
    // Starts as a null rectangle; uniting it with a pixel gives just that pixel, and an empty
    // result means that no label was found.
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Measured from the pixel's middle, hence the 0.5, so that the cut-off is symmetric
            // about the centre.
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > 11)
                continue;
            // All three channels must be bright, which drops the blue disc, whose red is 0, along
            // with the black base.
            if (qRed(img.pixel(x, y)) > 128 && qGreen(img.pixel(x, y)) > 128 && qBlue(img.pixel(x, y)) > 128)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

// A note's light plate lies under all of its glyphs, stacked marks above the first line and
// dots below the last included, at every size and pixel ratio: on a black picture, the
// plate's light pixels reach past the red ink on every side.
TEST(NoteTest, ThePlateCoversEveryGlyphWithRoomToSpare)
{
    const QString texts[] = {QStringLiteral("Xin chào Ổ"), QStringLiteral("Ổ Ẩ Ỗ\nẨm ướt\nỘ Ặ bờ"),
                             QStringLiteral("ạ ộ ặ ỵ")};
    for (const QString &text : texts)
        for (qreal dpr : {1.0, 2.0})
            for (MarkSize size : allSizes) {
                // Names the text, ratio and size in each failure, as all combinations share one
                // test body.
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(dpr) + "x, size " +
                             std::to_string(int(size)));
                Annotation note = mark(Tool::text, {{20, 30}}, red, text);
                note.size = size;
                const QImage out = render(flatBase({300, 200}, Qt::black, dpr), {note});
                QRect ink, lit;
                for (int y = 0; y < out.height(); ++y)
                    for (int x = 0; x < out.width(); ++x) {
                        const QRgb c = out.pixel(x, y);
                        // The ink colour (255, 59, 48) has red 196 above green, so softened glyph
                        // edges still count until that lead falls to 40.
                        if (qRed(c) - qGreen(c) > 40)
                            ink |= QRect(x, y, 1, 1);
                        // Takes in plate and bright ink alike. Without a plate these bounds would
                        // shrink to about those of the ink, and the margins below would fail.
                        if (qRed(c) > 60 || qGreen(c) > 60)
                            lit |= QRect(x, y, 1, 1);
                    }
                // The margins mean nothing against an empty rectangle, so a note without ink stops
                // the test.
                ASSERT_FALSE(ink.isEmpty());
                // The margin is one point, expressed in device pixels: 1 at 1x and 2 at 2x.
                EXPECT_LE(lit.top(), ink.top() - dpr) << "the plate's top";
                EXPECT_GE(lit.bottom(), ink.bottom() + dpr) << "the plate's bottom";
                EXPECT_LE(lit.left(), ink.left() - dpr) << "the plate's left";
                EXPECT_GE(lit.right(), ink.right() + dpr) << "the plate's right";
                // The plate's corners are round: its straight top edge, over the first glyph's
                // columns, is lit on the row above the ink too.
                for (int x = ink.left(); x <= std::min(ink.right(), ink.left() + 8); ++x) {
                    bool covered = false;
                    // Walks up from the row above the ink until it meets the plate. Green above
                    // 150 cannot be the ink itself, whose green is 59.
                    for (int y = ink.top() - 1; y >= 0 && !covered; --y)
                        covered = qGreen(out.pixel(x, y)) > 150;
                    EXPECT_TRUE(covered) << "column " << x << " has no plate above the ink";
                }
            }
}

TEST(NumberTest, LabelsSevenAndTenAreCentredOnTheDisc)
{
    QRect ink[2];
    int i = 0;
    for (int number : {7, 10}) {
        QImage img = flatBase(QSize(60, 60), Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Calling drawMark directly lets the test choose the number; through render, a 10 would
        // take ten number marks.
        CanvasRenderer::drawMark(p, mark(Tool::number, {{30, 30}}, blue), number, img);
        p.end();
        ink[i] = labelInk(img, {30, 30});
        ASSERT_FALSE(ink[i].isEmpty()) << number;
        // Half a width is added to the left edge to get the middle: ink from 26 to 33 is 8 wide
        // and centred on 30.
        EXPECT_NEAR(ink[i].x() + ink[i].width() / 2.0, 30, 1.0) << number;
        EXPECT_NEAR(ink[i].y() + ink[i].height() / 2.0, 30, 3.0) << number;
        ++i;
    }
    // Two digits must be clearly wider than one, which shows that the label 10 is not cut to a
    // single character.
    EXPECT_GT(ink[1].width(), ink[0].width() + 3);
}

TEST(NumberTest, BlurNeverTakesANumber)
{
    const QImage base = patternBase(QSize(120, 60));
    const Annotation first = mark(Tool::number, {{25, 30}});
    const Annotation second = mark(Tool::number, {{95, 30}});
    const Annotation blur = mark(Tool::blur, {{45, 5}, {75, 55}});
    const QImage out = render(base, {first, blur, second});

    // Painting goes to a copy, so base stays unmarked as the picture that the blur samples.
    QImage expected = base.copy();
    QPainter p(&expected);
    p.setRenderHint(QPainter::Antialiasing);
    // Builds the expected picture by hand: blocks first, then discs 1 and 2. If the blur took a
    // number, render would label the second disc 3. The rectangle is given as origin and size, so
    // corners (45, 5) and (75, 55) become 30 x 50.
    CanvasRenderer::pixelate(p, base, QRectF(45, 5, 30, 50));
    CanvasRenderer::drawMark(p, first, 1, base);
    CanvasRenderer::drawMark(p, second, 2, base);
    p.end();
    EXPECT_TRUE(samePixels(out, expected));
}

// Pairs a mark whose point list does not fit its tool with a name for the test instance.
struct MalformedCase {
    const char *name;
    Annotation mark;
};

void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.name;
}

class MalformedTest : public testing::TestWithParam<MalformedCase> {};

// The picture must come back unchanged: a wrong count drops the whole mark instead of drawing part
// of it.
TEST_P(MalformedTest, WrongPointCountDrawsNothing)
{
    const QImage base = patternBase(QSize(60, 40));
    EXPECT_TRUE(samePixels(render(base, {GetParam().mark}), base));
}

// Surplus points count as wrong too: a rectangle with three is not drawn from its first two. The
// empty lists cover tools that need at least one point, where reading the first would go out of
// range.
INSTANTIATE_TEST_SUITE_P(
    Marks, MalformedTest,
    testing::Values(MalformedCase{"rectWithThree", mark(Tool::rect, {{5, 5}, {30, 30}, {40, 10}})},
                    MalformedCase{"ellipseWithOne", mark(Tool::ellipse, {{5, 5}})},
                    MalformedCase{"arrowWithThree", mark(Tool::arrow, {{5, 5}, {30, 30}, {50, 5}})},
                    MalformedCase{"blurWithOne", mark(Tool::blur, {{5, 5}})},
                    MalformedCase{"penWithNone", mark(Tool::pen, {})},
                    MalformedCase{"textWithNone", mark(Tool::text, {}, red, QStringLiteral("x"))},
                    MalformedCase{"numberWithNone", mark(Tool::number, {})}),
    [](const testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Export.

TEST(RenderPngTest, TwoPixelsPerPointRendersTwiceTheSizeWithMarksInTheSamePlaces)
{
    const QList<Annotation> marks = {
        mark(Tool::rect, {{20, 20}, {120, 80}}),
        mark(Tool::arrow, {{30, 90}, {150, 30}}, blue),
        mark(Tool::text, {{122, 4}}, green, QStringLiteral("Ghi chú")),
        mark(Tool::number, {{170, 100}}),
        mark(Tool::blur, {{130, 60}, {190, 110}}),
    };
    const QImage oneX = render(patternBase(QSize(200, 120), 1), marks);
    const std::optional<Picture> picture = Picture::render(patternBase(QSize(200, 120), 2), marks);
    ASSERT_TRUE(picture);
    QImage twoX;
    ASSERT_TRUE(twoX.loadFromData(picture->png, "PNG"));
    ASSERT_EQ(twoX.size(), QSize(400, 240));

    // A point of the rectangle's stroke is red in both, at its image position.
    EXPECT_EQ(oneX.pixel(20, 50), red.rgb());
    EXPECT_EQ(twoX.pixel(40, 100), red.rgb());
    EXPECT_EQ(twoX.pixel(41, 101), red.rgb());
    // Averaged down to one pixel per point, the 2x picture matches the 1x one: same marks in
    // the same places, differing only along antialiased edges and inside glyphs.
    if (qEnvironmentVariableIsSet("TESSEL_KEEP_OUTPUT")) {
        oneX.save(failureImagePath(QStringLiteral("render-1x.png")));
        twoX.save(failureImagePath(QStringLiteral("render-2x.png")));
        std::cout << "images in " << failureImagePath(QString()).toStdString() << "\n";
    }
    const QImage down = twoX.scaled(oneX.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const ImageDifference d = compareImages(down, oneX, 64);
    EXPECT_LE(d.overThreshold, 0.01) << "largest difference " << d.maxChannel;
}

TEST(RenderPngTest, PngHoldsExactlyTheRenderedPixels)
{
    const QList<Annotation> marks = {mark(Tool::highlight, {{5, 5}, {60, 30}}, yellow),
                                     mark(Tool::ellipse, {{10, 10}, {50, 35}}, blue)};
    const QImage base = patternBase(QSize(64, 40));
    const std::optional<Picture> picture = Picture::render(base, marks);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->png.at(25), 2) << "an opaque capture is written as RGB";
    QImage back;
    ASSERT_TRUE(back.loadFromData(picture->png, "PNG"));
    EXPECT_TRUE(samePixels(back, render(base, marks)));
    // The picture's own pixels are the ones its PNG holds.
    EXPECT_TRUE(samePixels(back, picture->image));

    const std::optional<Picture> plain = Picture::render(base, {});
    ASSERT_TRUE(plain);
    ASSERT_TRUE(back.loadFromData(plain->png, "PNG"));
    EXPECT_TRUE(samePixels(back, base));
}

TEST(RenderPngTest, ANullImageGivesNothing)
{
    EXPECT_FALSE(Picture::render(QImage(), {}));
}

// ---------------------------------------------------------------------------------------
// Kept layers: a mark's pixels taken from the cache are the ones it is drawn with afresh,
// however it was edited in between, at one and two pixels per point.

struct KeptCase {
    const char *name;
    Annotation mark;
    bool coloured = true; // a pixelated box has no colour or size of its own
};

void PrintTo(const KeptCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeptLayers : public testing::TestWithParam<std::tuple<KeptCase, qreal>> {};

TEST_P(KeptLayers, GiveTheSamePixelsAsFreshOnesThroughEditsAndUndo)
{
    const auto &[c, scale] = GetParam();
    const QImage base = patternBase(QSize(200, 120), scale);
    // A number before the mark (its own number follows it) and a box over it.
    const Annotation number = mark(Tool::number, {{20, 100}}, blue);
    const Annotation box = mark(Tool::rect, {{60, 30}, {140, 90}}, green);
    Annotation moved = c.mark, recoloured = c.mark, larger = c.mark;
    for (QPointF &p : moved.points)
        p += QPointF(7.5, 3.25);
    recoloured.color = yellow;
    larger.size = MarkSize::large;
    struct Step {
        const char *what;
        QList<Annotation> marks;
        bool shows = true;
    };
    const std::vector<Step> steps = {
        {"placed", {number, c.mark, box}},
        {"moved", {number, moved, box}},
        {"recoloured", {number, recoloured, box}, c.coloured},
        {"larger", {number, larger, box}, c.coloured},
        {"the number before it removed", {c.mark, box}},
        {"undone back to placed", {number, c.mark, box}},
    };
    MarkCache cache;
    QImage previous;
    qsizetype layers = 0;
    for (const Step &s : steps) {
        const QImage fresh = render(base, s.marks);
        EXPECT_TRUE(samePixels(render(base, s.marks, nullptr, &cache), fresh)) << s.what << ", filling";
        EXPECT_TRUE(samePixels(render(base, s.marks, nullptr, &cache), fresh)) << s.what << ", kept";
        if (s.shows)
            EXPECT_FALSE(samePixels(fresh, previous)) << s.what << " changed nothing to see";
        previous = fresh;
        if (&s == &steps.back())
            EXPECT_EQ(cache.count(), layers) << "undo finds the layers it had";
        layers = cache.count();
    }
    // Another picture under the same marks (the selection moved): a pixelated box reads it.
    const QImage other = base.mirrored(true, false);
    EXPECT_TRUE(samePixels(render(other, steps[0].marks, nullptr, &cache), render(other, steps[0].marks)));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, KeptLayers,
    testing::Combine(
        testing::Values(KeptCase{"pen", mark(Tool::pen, {{30, 40}, {60, 20}, {95, 70}, {120, 45}})},
                        KeptCase{"highlight", mark(Tool::highlight, {{30, 50}, {150, 55}}, yellow)},
                        KeptCase{"rect", mark(Tool::rect, {{25.5, 15.25}, {110, 75}})},
                        KeptCase{"ellipse", mark(Tool::ellipse, {{40, 20}, {160, 95}})},
                        KeptCase{"arrow", mark(Tool::arrow, {{20, 80}, {130, 25}})},
                        KeptCase{"text", mark(Tool::text, {{50, 40}}, red, QStringLiteral("Sửa chỗ này\nỔn"))},
                        KeptCase{"number", mark(Tool::number, {{90, 60}})},
                        KeptCase{"blur", mark(Tool::blur, {{30, 20}, {120, 85}}), false}),
        testing::Values(1.0, 2.0)),
    [](const testing::TestParamInfo<std::tuple<KeptCase, qreal>> &info) {
        return std::string(std::get<0>(info.param).name) + "_x" + std::to_string(int(std::get<1>(info.param)));
    });

// A cache too small for every layer drops the oldest ones and never keeps one larger than
// half of it; what is drawn stays the same.
TEST(KeptLayersBound, ASmallCacheKeepsWithinItsBytesAndDrawsTheSame)
{
    const QImage base = patternBase(QSize(300, 200), 2);
    QList<Annotation> marks;
    for (int i = 0; i < 12; ++i)
        marks.append(mark(Tool::rect, {{10.0 + 20 * i, 10.0 + 10 * i}, {40.0 + 20 * i, 30.0 + 10 * i}}));
    marks.append(mark(Tool::ellipse, {{5, 5}, {295, 195}}, blue)); // too large to keep
    MarkCache cache(qint64(64) << 10);
    const QImage fresh = render(base, marks);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(samePixels(render(base, marks, nullptr, &cache), fresh)) << "round " << round;
        EXPECT_LE(cache.bytes(), cache.capacity());
        EXPECT_GT(cache.count(), 0);
        EXPECT_LT(cache.count(), marks.size());
    }
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(cache.count(), 0);
}

} // namespace
