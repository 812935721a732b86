// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemSounds.h"
#include "export/ImageMimeData.h"

#include <QBuffer>
#include <QImage>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Opaque, as every capture is.
QImage picture()
{
    QImage image(64, 40, QImage::Format_RGB32);
    // No channel wraps: the largest values are 63 * 4 = 252, 39 * 6 = 234 and (63 + 39) * 2 = 204.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 6, (x + y) * 2));
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// The PNG goes out as given; the TIFF is the picture's pixels. With junk for the PNG the
// TIFF is still the picture: it was not made by decoding the PNG. It is asked for at once,
// while the item's own worker may be making it.
TEST(ImageMimeData, OffersThePngThenATiffOfThePixels)
{
    struct Case {
        const char *name;
        QByteArray png;
    };
    const QImage image = picture();
    for (const Case &c : {Case{"realPng", encode(image, "PNG")},
                          Case{"junkPng", QByteArray("\x89PNG\r\n\x1a\n but nothing after the signature")}}) {
        ImageMimeData data(Picture{image, c.png});
        EXPECT_EQ(data.formats(), (QStringList{QStringLiteral("image/png"), QStringLiteral("image/tiff")}))
            << c.name;
        EXPECT_EQ(data.data(QStringLiteral("image/png")), c.png) << c.name;
        const QByteArray tiff = data.data(QStringLiteral("image/tiff"));
        ASSERT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM")) << c.name << ": not a TIFF";
        const QImage back = QImage::fromData(tiff, "TIFF");
        ASSERT_FALSE(back.isNull()) << c.name;
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image) << c.name;
        // Made once, then kept.
        EXPECT_EQ(data.tiff().constData(), data.tiff().constData()) << c.name;
    }
}

// Served for as long as the clipboard is, the item keeps the two encodings, not the pixels:
// once the TIFF is made it lets go of them, whether or not a program asked for it.
TEST(ImageMimeData, LetsGoOfThePixelsOnceTheTiffIsMade)
{
    QImage image = picture();
    ImageMimeData data(Picture{image, encode(image, "PNG")});
    // The item's worker is told nothing: wait (generously) until the pixels are only ours.
    QElapsedTimer waited;
    waited.start();
    while (!image.isDetached() && waited.elapsed() < 30'000)
        QThread::msleep(5);
    EXPECT_TRUE(image.isDetached()) << "the item still holds the pixels";
    EXPECT_EQ(QImage::fromData(data.tiff(), "TIFF").convertToFormat(QImage::Format_RGB32), image);
}

TEST(ImageMimeData, WithoutPixelsThePngIsOfferedAlone)
{
    const QByteArray png = encode(picture(), "PNG");
    ImageMimeData data(Picture{QImage(), png});
    EXPECT_EQ(data.formats(), QStringList{QStringLiteral("image/png")});
    EXPECT_FALSE(data.hasFormat(QStringLiteral("image/tiff")));
    EXPECT_EQ(data.data(QStringLiteral("image/png")), png);
    EXPECT_TRUE(data.data(QStringLiteral("image/tiff")).isEmpty());
}

// With no sound device (CANBERRA_DRIVER=null) both sounds are handed over and the program
// goes on; nothing waits on the caller's thread.
TEST(SystemSounds, PlayWithoutAnAudioDevice)
{
    EXPECT_STREQ(soundEventId(Sound::pop), "screen-capture");
    EXPECT_STREQ(soundEventId(Sound::beep), "bell");
    systemSounds().play(Sound::pop);
    systemSounds().play(Sound::beep);
    EXPECT_TRUE(systemSounds().flush(10'000));
}

} // namespace
