// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageCompare.h"
#include "export/PngEncoder.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <random>

namespace {

using PngEncoder::Filter;

// Flat runs, sharp edges and noise in one picture, so every filter path gets real work.
QImage mixedPixels(QSize size, QImage::Format format)
{
    QImage img(size, QImage::Format_ARGB32);
    std::mt19937 rng(42);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool flat = (x / 16 + y / 8) % 3 == 0;
            const int n = int(rng() % 256);
            img.setPixel(x, y,
                         flat ? qRgba(30, 120, 200, 255)
                              : qRgba(n, (x * 7) & 255, (y * 5) & 255, (x + y) & 255));
        }
    if (!QImage(1, 1, format).hasAlphaChannel())
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, img.pixel(x, y) | 0xff000000u);
    return img.convertToFormat(format);
}

struct Chunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

std::vector<Chunk> chunksOf(const QByteArray &png)
{
    std::vector<Chunk> out;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 n = qFromBigEndian<quint32>(png.constData() + at);
        Chunk c;
        c.type = png.mid(at + 4, 4);
        c.data = png.mid(at + 8, n);
        const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + n);
        c.crcOk = crc == crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(n + 4));
        out.push_back(c);
        at += 12 + n;
    }
    return out;
}

// The IDAT data inflated by zlib itself, which checks the stream's adler32.
std::optional<QByteArray> inflateIdat(const std::vector<Chunk> &chunks, qsizetype expected)
{
    QByteArray z;
    for (const Chunk &c : chunks)
        if (c.type == "IDAT")
            z += c.data;
    QByteArray raw(expected, '\0');
    uLongf n = uLongf(expected);
    if (uncompress(reinterpret_cast<Bytef *>(raw.data()), &n, reinterpret_cast<const Bytef *>(z.constData()),
                   uLong(z.size())) != Z_OK ||
        n != uLongf(expected))
        return std::nullopt;
    return raw;
}

struct EncodeCase {
    const char *name;
    QSize size;
    QImage::Format format;
    Filter filter;
    int level;
    int bands;
    int colourType;
    // libdeflate for flat rows and for photographic ones (with a filter other than `chosen`,
    // every photographic row counts as smooth).
    int libdeflateLevel = 0;
    int photoLibdeflateLevel = 6;
};

void PrintTo(const EncodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, DecodesToTheSamePixelsWithValidChunksAndStream)
{
    const EncodeCase &c = GetParam();
    const QImage img = mixedPixels(c.size, c.format);
    PngEncoder::Options o;
    o.filter = c.filter;
    o.level = c.level;
    o.bands = c.bands;
    o.libdeflateLevel = c.libdeflateLevel;
    o.photoLibdeflateLevel = c.photoLibdeflateLevel;
    const std::optional<QByteArray> png = PngEncoder::encode(img, o);
    ASSERT_TRUE(png);
    ASSERT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));

    const std::vector<Chunk> chunks = chunksOf(*png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (const Chunk &ch : chunks)
        EXPECT_TRUE(ch.crcOk) << ch.type.constData();
    EXPECT_EQ(qFromBigEndian<quint32>(chunks[0].data.constData()), quint32(c.size.width()));
    EXPECT_EQ(qFromBigEndian<quint32>(chunks[0].data.constData() + 4), quint32(c.size.height()));
    EXPECT_EQ(int(chunks[0].data[9]), c.colourType);

    const int bpp = c.colourType == 6 ? 4 : 3;
    EXPECT_TRUE(inflateIdat(chunks, qsizetype(c.size.height()) * (c.size.width() * bpp + 1)))
        << "not one valid zlib stream";

    QImage back;
    ASSERT_TRUE(back.loadFromData(*png, "PNG"));
    if (img.format() == QImage::Format_ARGB32_Premultiplied) {
        // The file holds straight alpha; premultiplied again it is what was painted.
        const ImageDifference d =
            compareImages(back.convertToFormat(QImage::Format_ARGB32_Premultiplied), img, 0);
        EXPECT_EQ(d.maxChannel, 0);
    } else {
        EXPECT_TRUE(samePixels(back, img.convertToFormat(QImage::Format_ARGB32)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EncodeTest,
    testing::Values(
        EncodeCase{"rgb32Chosen8Bands", {301, 97}, QImage::Format_RGB32, Filter::chosen, 3, 8, 2},
        EncodeCase{"rgb32None1Band", {64, 40}, QImage::Format_RGB32, Filter::none, 1, 1, 2},
        EncodeCase{"rgb32Sub", {65, 33}, QImage::Format_RGB32, Filter::sub, 2, 3, 2},
        EncodeCase{"rgb32Up", {65, 33}, QImage::Format_RGB32, Filter::up, 6, 3, 2},
        EncodeCase{"rgb32Average", {65, 33}, QImage::Format_RGB32, Filter::average, 3, 2, 2},
        EncodeCase{"rgb32Paeth", {65, 33}, QImage::Format_RGB32, Filter::paeth, 9, 4, 2},
        EncodeCase{"rgb32Adaptive", {65, 33}, QImage::Format_RGB32, Filter::adaptive, 3, 2, 2},
        EncodeCase{
            "premultipliedAlpha", {131, 50}, QImage::Format_ARGB32_Premultiplied, Filter::chosen, 3, 4, 6},
        EncodeCase{"straightAlphaPaeth", {40, 40}, QImage::Format_ARGB32, Filter::paeth, 3, 2, 6},
        EncodeCase{"rgb888", {33, 21}, QImage::Format_RGB888, Filter::up, 3, 2, 2},
        EncodeCase{"greyConverted", {33, 21}, QImage::Format_Grayscale8, Filter::sub, 3, 1, 2},
        EncodeCase{"rgba64Converted", {20, 9}, QImage::Format_RGBA64, Filter::chosen, 3, 2, 6},
        EncodeCase{"onePixel", {1, 1}, QImage::Format_RGB32, Filter::paeth, 3, 8, 2},
        EncodeCase{"moreBandsThanRows", {50, 3}, QImage::Format_RGB32, Filter::up, 3, 16, 2},
        // Bands shorter than the 32 KB window: each is primed from rows of several bands back.
        EncodeCase{"thinBandsLongRows", {3000, 24}, QImage::Format_RGB32, Filter::chosen, 3, 12, 2},
        // libdeflate's streams, made continuable and joined to each other and to zlib's: its
        // stored blocks (the noise), Huffman blocks of its own codes and fixed ones (a few
        // bytes), at its fastest and strongest levels, as one band and as several.
        EncodeCase{"libdeflateFastest", {301, 97}, QImage::Format_RGB32, Filter::none, 3, 1, 2, 1, 1},
        EncodeCase{"libdeflateStrongest5Bands", {301, 97}, QImage::Format_RGB32, Filter::none, 3, 5, 2, 12, 12},
        EncodeCase{"libdeflateFlatZlibPhoto", {640, 200}, QImage::Format_RGB32, Filter::chosen, 3, 3, 2, 6, 0},
        EncodeCase{"libdeflateAlpha", {131, 50}, QImage::Format_ARGB32, Filter::sub, 3, 4, 6, 4, 9},
        EncodeCase{"libdeflateTiny", {5, 3}, QImage::Format_RGB32, Filter::up, 3, 2, 2, 12, 12},
        EncodeCase{"libdeflateLongRows", {3000, 24}, QImage::Format_RGB32, Filter::paeth, 3, 12, 2, 2, 2}),
    [](const testing::TestParamInfo<EncodeCase> &info) { return std::string(info.param.name); });

TEST(EncodeTest, DefaultsChooseTheirOwnBandsAndDecode)
{
    const QImage img = mixedPixels(QSize(1200, 900), QImage::Format_RGB32);
    const std::optional<QByteArray> png = PngEncoder::encode(img);
    ASSERT_TRUE(png);
    QImage back;
    ASSERT_TRUE(back.loadFromData(*png, "PNG"));
    EXPECT_TRUE(samePixels(back, img));
}

// The export encodes a selection straight from the frozen screen: an image over another's
// rows, longer than its own. The file is the one its copy gives, band after band, also when
// the buffers of larger and smaller images encoded before are reused.
TEST(EncodeTest, AViewIntoALargerImageEncodesAsItsCopy)
{
    const QImage screen = mixedPixels(QSize(900, 700), QImage::Format_RGB32);
    for (const QRect &r : {QRect(13, 7, 640, 500), QRect(1, 1, 31, 9), QRect(200, 90, 700, 610)}) {
        const QImage view(screen.constBits() + r.y() * screen.bytesPerLine() + r.x() * 4, r.width(), r.height(),
                          screen.bytesPerLine(), QImage::Format_RGB32);
        PngEncoder::Options o;
        o.bands = 3;
        const std::optional<QByteArray> fromView = PngEncoder::encode(view, o);
        const std::optional<QByteArray> fromCopy = PngEncoder::encode(screen.copy(r), o);
        ASSERT_TRUE(fromView && fromCopy);
        EXPECT_EQ(*fromView, *fromCopy) << r.x() << "," << r.y();
        QImage back;
        ASSERT_TRUE(back.loadFromData(*fromView, "PNG"));
        EXPECT_TRUE(samePixels(back, screen.copy(r)));
    }
}

// The buffers kept between encodes go back when the program asks (it idles after a
// capture), and the next encode, making them anew, writes the same bytes.
TEST(EncodeTest, KeptBuffersAreGivenBackAndTheNextEncodeIsTheSame)
{
    const QImage image = mixedPixels(QSize(800, 600), QImage::Format_RGB32);
    PngEncoder::Options o;
    o.bands = 2;
    const std::optional<QByteArray> first = PngEncoder::encode(image, o);
    ASSERT_TRUE(first);
    EXPECT_GT(PngEncoder::keptBufferBytes(), size_t(first->size()) / 2);
    PngEncoder::releaseKeptBuffers();
    EXPECT_EQ(PngEncoder::keptBufferBytes(), 0u);
    const std::optional<QByteArray> again = PngEncoder::encode(image, o);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
}

// Rows of a screenshot with a photo in it: the left half a flat panel, the right half noise;
// then rows that are all panel with a little text-like detail.
QImage panelBesidePhoto(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    std::mt19937 rng(3);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool photoRow = y < size.height() / 2;
            const bool photo = photoRow && x >= size.width() / 2;
            const bool glyph = !photoRow && (x % 40 == 7) && (y % 8 < 5);
            img.setPixel(x, y,
                         photo   ? qRgb(int(80 + rng() % 90), int(60 + rng() % 120), int(40 + rng() % 100))
                         : glyph ? qRgb(20, 20, 20)
                                 : qRgb(236, 238, 242));
        }
    return img;
}

TEST(EncodeTest, ChosenFilterFiltersRowsWithAPhotoInThemAndLeavesPanelRowsAlone)
{
    const QSize size(512, 64);
    const QImage img = panelBesidePhoto(size);
    PngEncoder::Options o;
    o.filter = Filter::chosen;
    o.bands = 1;
    // String matching throughout: run-length coded rows are filtered even when flat (below).
    o.strategy = Z_DEFAULT_STRATEGY;
    const std::optional<QByteArray> png = PngEncoder::encode(img, o);
    ASSERT_TRUE(png);
    const qsizetype stride = size.width() * 3 + 1;
    const std::optional<QByteArray> raw = inflateIdat(chunksOf(*png), size.height() * stride);
    ASSERT_TRUE(raw);
    for (int y = 1; y < size.height(); ++y) {
        const int type = int(uchar(raw->at(y * stride)));
        if (y < size.height() / 2)
            EXPECT_NE(type, 0) << "row " << y << " is half photo but was left unfiltered";
        else
            EXPECT_EQ(type, 0) << "row " << y << " is panel and text";
    }
}

// Run-length matching repeats one byte back only: a flat row among rows of noise, deflated
// with them that way, goes out filtered (its residues runs of zeros), not as a pixel pattern
// of literals; with string matching it stays unfiltered.
TEST(EncodeTest, FlatRowsAmongNoisyOnesAreFilteredForRunLengthMatching)
{
    const QSize size(256, 64); // 49 KB of rows: deflated together
    QImage img(size, QImage::Format_RGB32);
    std::mt19937 rng(5);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y,
                         y < 48             ? qRgb(int(rng() % 200), int(rng() % 200), int(rng() % 200))
                         : x % 40 == 7      ? qRgb(20, 20, 20)
                                            : qRgb(45, 48, 56));
    const qsizetype stride = size.width() * 3 + 1;
    for (const bool runs : {true, false}) {
        PngEncoder::Options o;
        o.bands = 1;
        o.strategy = runs ? PngEncoder::automaticStrategy : Z_DEFAULT_STRATEGY;
        const std::optional<QByteArray> png = PngEncoder::encode(img, o);
        ASSERT_TRUE(png);
        const std::optional<QByteArray> raw = inflateIdat(chunksOf(*png), size.height() * stride);
        ASSERT_TRUE(raw);
        for (int y = 49; y < size.height(); ++y) {
            const int type = int(uchar(raw->at(y * stride)));
            if (runs)
                EXPECT_NE(type, 0) << "flat row " << y << " left unfiltered for run-length matching";
            else
                EXPECT_EQ(type, 0) << "flat row " << y << " filtered for string matching";
        }
        QImage back;
        ASSERT_TRUE(back.loadFromData(*png, "PNG"));
        EXPECT_TRUE(samePixels(back, img)) << runs;
    }
}

// Smooth photographic rows go to libdeflate, noisy ones and panels to zlib, in one band and
// across bands: zlib's stream flushed before libdeflate's, started again after it primed with
// its last bytes, libdeflate's final block made not final where more follows.
TEST(EncodeTest, SmoothPhotoRowsBetweenNoiseAndPanelsKeepTheStreamValid)
{
    const QSize size(1000, 240); // four stretches of 60 rows, about 180 KB each
    QImage img(size, QImage::Format_RGB32);
    std::mt19937 rng(11);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int stretch = y / 60;
            const int r = int(rng() % 4);
            img.setPixel(x, y,
                         stretch % 2 == 0 ? qRgb(60 + x / 8 + r, 90 + y / 4, 200 - x / 10 + (r & 1))
                         : stretch == 1   ? qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256))
                                          : (x % 40 == 7 && y % 8 < 5 ? qRgb(20, 20, 20) : qRgb(236, 238, 242)));
        }
    PngEncoder::Options zlibOnly;
    zlibOnly.photoLibdeflateLevel = 0;
    zlibOnly.bands = 1;
    const std::optional<QByteArray> reference = PngEncoder::encode(img, zlibOnly);
    ASSERT_TRUE(reference);
    for (int bands : {1, 2, 3, 7}) {
        PngEncoder::Options o;
        o.bands = bands;
        const std::optional<QByteArray> png = PngEncoder::encode(img, o);
        ASSERT_TRUE(png);
        if (bands == 1) {
            EXPECT_NE(*png, *reference) << "the smooth rows did not go to libdeflate";
        }
        EXPECT_TRUE(inflateIdat(chunksOf(*png), size.height() * (size.width() * 3 + 1))) << bands;
        QImage back;
        ASSERT_TRUE(back.loadFromData(*png, "PNG"));
        EXPECT_TRUE(samePixels(back, img)) << bands;
    }
}

// The writer switches deflate between run-length matching (photo rows) and string matching
// (panel rows) inside one stream; every band count must still give one valid stream.
TEST(EncodeTest, SwitchingStrategyBetweenPhotoAndPanelRowsKeepsTheStreamValid)
{
    const QSize size(700, 300);
    const QImage img = panelBesidePhoto(size);
    for (int bands : {1, 2, 5}) {
        PngEncoder::Options o;
        o.bands = bands;
        const std::optional<QByteArray> png = PngEncoder::encode(img, o);
        ASSERT_TRUE(png);
        EXPECT_TRUE(inflateIdat(chunksOf(*png), size.height() * (size.width() * 3 + 1))) << bands;
        QImage back;
        ASSERT_TRUE(back.loadFromData(*png, "PNG"));
        EXPECT_TRUE(samePixels(back, img)) << bands;
    }
}

// The file's bytes of row y: R G B, or R G B A for an image with alpha (straight, not premultiplied).
std::vector<uint8_t> fileRow(const QImage &img, int y)
{
    std::vector<uint8_t> row;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        row.insert(row.end(), {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
        if (img.hasAlphaChannel())
            row.push_back(uint8_t(qAlpha(p)));
    }
    return row;
}

// Sum of |residue| (the residue read as a signed byte) of each of the five filters, byte by byte.
std::array<uint64_t, 5> referenceCosts(const std::vector<uint8_t> &raw, const std::vector<uint8_t> &prior,
                                       int bpp)
{
    std::array<uint64_t, 5> cost{};
    for (size_t i = 0; i < raw.size(); ++i) {
        const int x = raw[i], up = prior[i];
        const int a = i >= size_t(bpp) ? raw[i - bpp] : 0, c = i >= size_t(bpp) ? prior[i - bpp] : 0;
        const int p = a + up - c, pa = std::abs(p - a), pb = std::abs(p - up), pc = std::abs(p - c);
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
        const int predicted[5] = {0, a, up, (a + up) / 2, paeth};
        for (int f = 0; f < 5; ++f)
            cost[size_t(f)] += uint64_t(std::abs(int(int8_t(uint8_t(x - predicted[f])))));
    }
    return cost;
}

// The bits an entropy coder spends on each filter's residues of the row, counted over one
// byte in bpp + 1 (what `chosen` estimates with).
std::array<double, 5> referenceBits(const std::vector<uint8_t> &raw, const std::vector<uint8_t> &prior, int bpp)
{
    std::array<double, 5> bits{};
    for (int f = 0; f < 5; ++f) {
        std::array<uint32_t, 256> hist{};
        uint32_t total = 0;
        for (size_t i = 0; i < raw.size(); i += size_t(bpp) + 1, ++total) {
            const int x = raw[i], up = prior[i];
            const int a = i >= size_t(bpp) ? raw[i - bpp] : 0, c = i >= size_t(bpp) ? prior[i - bpp] : 0;
            const int p = a + up - c, pa = std::abs(p - a), pb = std::abs(p - up), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
            const int predicted[5] = {0, a, up, (a + up) / 2, paeth};
            ++hist[uint8_t(x - predicted[f])];
        }
        for (uint32_t count : hist)
            if (count)
                bits[size_t(f)] += count * std::log2(double(total) / count);
    }
    return bits;
}

// The adaptive choice is the filter of least cost (sum of absolute residues) over the whole
// row, flat part included; `chosen`, on the rows it filters, the one whose residues over the
// whole row have the least entropy. Widths that are not a multiple of 16 bytes and both pixel
// sizes, so the vector loops and their scalar tails both count.
TEST(EncodeTest, FilteredRowsGetTheFilterOfLeastCostOverTheWholeRow)
{
    struct Case {
        QImage image;
        Filter filter;
    };
    const Case cases[] = {
        {mixedPixels(QSize(301, 40), QImage::Format_RGB32), Filter::adaptive},
        {mixedPixels(QSize(301, 40), QImage::Format_ARGB32), Filter::adaptive},
        {panelBesidePhoto(QSize(301, 40)), Filter::chosen},
        {panelBesidePhoto(QSize(301, 40)).convertToFormat(QImage::Format_ARGB32), Filter::chosen},
    };
    for (const Case &c : cases) {
        const QImage &img = c.image;
        const int bpp = img.hasAlphaChannel() ? 4 : 3;
        PngEncoder::Options o;
        o.filter = c.filter;
        o.bands = 1;
        const std::optional<QByteArray> png = PngEncoder::encode(img, o);
        ASSERT_TRUE(png);
        const qsizetype stride = img.width() * bpp + 1;
        const std::optional<QByteArray> inflated = inflateIdat(chunksOf(*png), img.height() * stride);
        ASSERT_TRUE(inflated);
        std::vector<uint8_t> prior(size_t(img.width() * bpp), 0);
        int filtered = 0;
        for (int y = 0; y < img.height(); ++y) {
            const std::vector<uint8_t> raw = fileRow(img, y);
            const int type = int(uchar(inflated->at(y * stride)));
            ASSERT_LT(type, 5);
            if (c.filter == Filter::adaptive) {
                const std::array<uint64_t, 5> cost = referenceCosts(raw, prior, bpp);
                EXPECT_EQ(cost[size_t(type)], *std::min_element(cost.begin(), cost.end()))
                    << "row " << y << " bpp " << bpp;
                ++filtered;
            } else if (type != 0) {
                const std::array<double, 5> bits = referenceBits(raw, prior, bpp);
                EXPECT_LE(bits[size_t(type)], *std::min_element(bits.begin(), bits.end()) * (1 + 1e-6))
                    << "row " << y << " bpp " << bpp;
                ++filtered;
            }
            prior = raw;
        }
        EXPECT_GE(filtered, img.height() / 2 - 1) << "bpp " << bpp << " filter " << int(c.filter);
    }
}

TEST(EncodeTest, NullImageOrBadLevelGivesNothing)
{
    EXPECT_FALSE(PngEncoder::encode(QImage()));
    const QImage img = mixedPixels(QSize(4, 4), QImage::Format_RGB32);
    PngEncoder::Options o;
    o.level = 12;
    EXPECT_FALSE(PngEncoder::encode(img, o));
    for (const int bad : {13, -2}) {
        PngEncoder::Options flat, photo;
        flat.libdeflateLevel = bad;
        photo.photoLibdeflateLevel = bad;
        EXPECT_FALSE(PngEncoder::encode(img, flat)) << bad;
        EXPECT_FALSE(PngEncoder::encode(img, photo)) << bad;
    }
}

} // namespace
