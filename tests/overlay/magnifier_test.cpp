// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/Magnifier.h"

#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

// The generator has a fixed seed, so each run gets the same picture. Random colours make
// neighbouring pixels almost surely differ, so a cell that shows the pixel next to its own fails
// the comparison.
QImage noise(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    std::mt19937 rng(5);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    return img;
}

// The static id registers the font file once per process, however many tests ask for the font. If
// loading fails the id is -1 and the generic monospace family is used instead.
QFont captionFont()
{
    // Our own font file, so the text is drawn the same on every machine.
    static const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    QFont f(id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QStringLiteral("monospace"));
    f.setPixelSize(11);
    return f;
}

// The units are mixed: 128 x 96 device pixels at a ratio of 2 make a screen of 64 x 48 points, and
// the pointer must lie within those points.
struct ZoomCase {
    const char *name;
    QSize frozen; // device pixels
    qreal dpr;
    QPointF pointer; // points
};

class MagnifierRenderTest : public testing::TestWithParam<ZoomCase> {};

// Every enlarged cell holds the colour of its device pixel (dark where it is off the screen),
// and the point under the pointer is ringed white inside, black outside.
TEST_P(MagnifierRenderTest, CellsShowThePixelsAroundThePointerAndRingThePointUnderIt)
{
    const ZoomCase &c = GetParam();
    const QImage frozen = noise(c.frozen);
    const QImage out = Magnifier::render(frozen, c.pointer, c.dpr, captionFont());
    ASSERT_EQ(out.deviceIndependentSize(), Magnifier::size());

    const QPoint centre = Magnifier::pixelAt(c.pointer, c.dpr);
    const qreal cellPx = Magnifier::cellPoints * c.dpr;
    int offScreen = 0;
    for (int j = -Magnifier::reach; j <= Magnifier::reach; ++j)
        for (int i = -Magnifier::reach; i <= Magnifier::reach; ++i) {
            const QPoint source = centre + QPoint(i, j);
            // Cell indices run from -reach to reach, so adding reach makes them start at 0, and
            // the extra 0.5 samples the middle of the cell, away from its borders. The position is
            // in device pixels, as QImage::pixel expects, hence cellPx and not cellPoints.
            const QPoint at(int((i + Magnifier::reach + 0.5) * cellPx),
                            int((j + Magnifier::reach + 0.5) * cellPx));
            // The bounds check comes first because QImage::pixel must not be asked for a position
            // outside the image.
            const QRgb expected = frozen.rect().contains(source) ? frozen.pixel(source) : qRgb(38, 38, 42);
            offScreen += !frozen.rect().contains(source);
            ASSERT_EQ(QColor(out.pixel(at)), QColor(expected)) << "cell " << i << "," << j;
        }
    // With the pointer in the leftmost point some cells must fall off the screen; this proves that
    // the dark colour was really compared.
    if (c.pointer.x() < 1) {
        EXPECT_GT(offScreen, 0);
    }

    // The ring around the point's pixels, on the row through its middle.
    const QRect point = Magnifier::pointPixels(c.pointer, c.dpr);
    // boxLeft is the box's first column and boxRight the first one past it. QRect::right() is the
    // last column inside, so a point at pixels 20 and 21 has right() 21 and needs the + 1.
    const int boxLeft = int((point.x() - centre.x() + Magnifier::reach) * cellPx);
    const int boxRight = int((point.right() + 1 - centre.x() + Magnifier::reach) * cellPx);
    const int row = int((point.center().y() - centre.y() + Magnifier::reach + 0.5) * cellPx);
    // The two sides are not symmetric: boxLeft - 1 is already outside the box, and so is boxRight
    // itself. The black samples lie one dpr further out: at scale 2 that is boxLeft - 3 and
    // boxRight + 2.
    EXPECT_EQ(QColor(out.pixel(boxLeft - 1, row)), QColor(Qt::white));
    EXPECT_EQ(QColor(out.pixel(boxLeft - int(c.dpr) - 1, row)), QColor(Qt::black));
    EXPECT_EQ(QColor(out.pixel(boxRight, row)), QColor(Qt::white));
    EXPECT_EQ(QColor(out.pixel(boxRight + int(c.dpr), row)), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(Screens, MagnifierRenderTest,
                         testing::Values(ZoomCase{"middleAtScale1", {64, 48}, 1, {20.4, 10.7}},
                                         ZoomCase{"topLeftCornerAtScale1", {64, 48}, 1, {0.2, 0.9}},
                                         ZoomCase{"bottomRightCornerAtScale1", {64, 48}, 1, {63.5, 47.5}},
                                         // A point is two by two pixels: both are ringed together.
                                         ZoomCase{"middleAtScale2", {128, 96}, 2, {10.6, 5.2}},
                                         ZoomCase{"topLeftCornerAtScale2", {128, 96}, 2, {0.3, 0.3}}),
                         [](const testing::TestParamInfo<ZoomCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(MagnifierTest, PointPixelsCoverTheWholePointAtEveryScale)
{
    EXPECT_EQ(Magnifier::pointPixels({20.4, 10.7}, 1), QRect(20, 10, 1, 1));
    // The point is cut to whole numbers before scaling: 10.6 becomes 10, then pixel 20. Scaling
    // first would give 21 and miss half of the point.
    EXPECT_EQ(Magnifier::pointPixels({10.6, 5.2}, 2), QRect(20, 10, 2, 2));
    EXPECT_EQ(Magnifier::pointPixels({1.2, 1.9}, 1.5), QRect(1, 1, 2, 2)); // pixels 1.5..3 rounded out
}

TEST(MagnifierTest, CaptionGivesThePointAndTheColourUnderIt)
{
    EXPECT_EQ(Magnifier::caption({20.4, 10.7}, QColor(0x1e, 0x90, 0xff)), QStringLiteral("20, 10  #1E90FF"));
    // Coordinates are cut, not rounded, so 899.9 stays 899, the last row of a screen 900 points
    // high.
    EXPECT_EQ(Magnifier::caption({0, 899.9}, QColor(Qt::black)), QStringLiteral("0, 899  #000000"));
}

TEST(MagnifierTest, CaptionIsDrawnInTheBandUnderTheCells)
{
    const QImage out = Magnifier::render(noise({64, 48}), {20, 10}, 1, captionFont());
    // The band starts below the 2 * reach + 1 rows of cells. The picture is rendered at scale 1,
    // so points serve as pixels here.
    const QRect band(0, (2 * Magnifier::reach + 1) * Magnifier::cellPoints, out.width() / 2,
                     Magnifier::captionPoints);
    int light = 0;
    for (int y = band.top() + 2; y < band.bottom() - 1; ++y)
        for (int x = band.left() + 2; x < band.right(); ++x)
            light += qGray(out.pixel(x, y)) > 200;
    EXPECT_GT(light, 20) << "no text in the caption band";
}

struct PlaceCase {
    const char *name;
    QPointF pointer;
    bool left, below; // of the pointer
};

class MagnifierPlacementTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(MagnifierPlacementTest, StaysBesideThePointerAndInsideTheScreen)
{
    const QRectF bounds(0, 0, 1440, 900);
    const PlaceCase &c = GetParam();
    const QRectF r = Magnifier::placement(c.pointer, bounds);
    EXPECT_EQ(r.size(), Magnifier::size());
    EXPECT_TRUE(bounds.contains(r)) << r.x() << "," << r.y();
    EXPECT_FALSE(r.contains(c.pointer));
    // A false flag only rules out that side; together with the contains check above it keeps the
    // pointer uncovered. Since y grows downwards, a larger top means below.
    EXPECT_EQ(r.right() < c.pointer.x(), c.left);
    EXPECT_EQ(r.top() > c.pointer.y(), c.below);
}

INSTANTIATE_TEST_SUITE_P(Pointers, MagnifierPlacementTest,
                         testing::Values(PlaceCase{"middle", {700, 450}, false, false},
                                         PlaceCase{"nearTheRightEdge", {1400, 450}, true, false},
                                         PlaceCase{"nearTheTopEdge", {700, 30}, false, true},
                                         PlaceCase{"topRightCorner", {1439, 0}, true, true},
                                         PlaceCase{"bottomLeftCorner", {0, 899}, false, false}),
                         [](const testing::TestParamInfo<PlaceCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(MagnifierTest, MoveRepaintsOnlyBothPlacements)
{
    const QRectF bounds(0, 0, 3840, 2160);
    const QRectF dirty = Magnifier::moveDirtyRect({1000, 1000}, {1003, 998}, bounds);
    EXPECT_TRUE(dirty.contains(Magnifier::placement({1000, 1000}, bounds)));
    EXPECT_TRUE(dirty.contains(Magnifier::placement({1003, 998}, bounds)));
    // The two placements nearly coincide after so small a move, so the rectangle around both must
    // stay smaller than two magnifiers. Repainting the whole screen would fail here.
    EXPECT_LT(dirty.width() * dirty.height(), 2 * Magnifier::size().width() * Magnifier::size().height());
}

} // namespace
