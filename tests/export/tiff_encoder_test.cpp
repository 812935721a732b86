// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/TiffEncoder.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Every pixel differs from its neighbours, so a strip out of place or a predictor slip shows.
QImage pattern(QSize size, QImage::Format format)
{
    QImage img(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y,
                         qRgba((x * 37 + y) & 255, (y * 53) & 255, (x ^ y) & 255,
                               format == QImage::Format_ARGB32_Premultiplied ? (x * 7 + y * 3) & 255 : 255));
    return img.convertToFormat(format);
}

QImage decoded(const QByteArray &tiff)
{
    return QImage::fromData(tiff, "TIFF").convertToFormat(QImage::Format_ARGB32);
}

struct Case {
    const char *name;
    QSize size;
    QImage::Format format;
};

class TiffEncoderCase : public testing::TestWithParam<Case> {};

// Whatever the format and shape, a TIFF reader gets the same pixels back.
TEST_P(TiffEncoderCase, ReadsBackAsTheSamePixels)
{
    const QImage image = pattern(GetParam().size, GetParam().format);
    ASSERT_FALSE(image.isNull());
    const std::optional<QByteArray> tiff = TiffEncoder::encode(image);
    ASSERT_TRUE(tiff);
    EXPECT_TRUE(tiff->startsWith(QByteArray("II*\0", 4)));
    const QImage back = decoded(*tiff);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back, image.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(QImage::fromData(*tiff, "TIFF").hasAlphaChannel(), image.hasAlphaChannel());
}

INSTANTIATE_TEST_SUITE_P(Images, TiffEncoderCase,
                         testing::Values(
                             // Several strips, the last one short (87 rows a strip at this width).
                             Case{"opaqueManyStrips", {1000, 700}, QImage::Format_RGB32},
                             Case{"premultipliedAlpha", {301, 203}, QImage::Format_ARGB32_Premultiplied},
                             Case{"rgb888OddWidth", {3, 1}, QImage::Format_RGB888},
                             // One strip: its offset and length sit in the directory entries themselves.
                             Case{"oneColumnOneStrip", {1, 5000}, QImage::Format_RGB32},
                             Case{"widerThanAStrip", {100'000, 3}, QImage::Format_RGB32},
                             Case{"indexed", {50, 40}, QImage::Format_Indexed8}),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// The clipboard holds the TIFF for as long as it serves the picture: a screenshot's flat
// areas compress, and noise, which does not, costs no more than its pixels.
TEST(TiffEncoder, IsNoBiggerThanThePixels)
{
    QImage flat(800, 600, QImage::Format_RGB32);
    flat.fill(QColor(0xee, 0xee, 0xee));
    for (int y = 100; y < 140; ++y)
        for (int x = 40; x < 760; ++x)
            flat.setPixel(x, y, qRgb(x & 0xff, 0x30, 0x60));
    QImage noise(800, 600, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    const qsizetype plain = 800 * 600 * 3;

    const std::optional<QByteArray> flatTiff = TiffEncoder::encode(flat);
    const std::optional<QByteArray> noiseTiff = TiffEncoder::encode(noise);
    ASSERT_TRUE(flatTiff && noiseTiff);
    EXPECT_LT(flatTiff->size(), plain / 50);
    EXPECT_LE(noiseTiff->size(), plain + 4096);
    EXPECT_EQ(decoded(*noiseTiff), noise.convertToFormat(QImage::Format_ARGB32));
}

TEST(TiffEncoder, NothingForANullImage)
{
    EXPECT_FALSE(TiffEncoder::encode(QImage()));
}

} // namespace
