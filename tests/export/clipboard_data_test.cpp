#include "platform/SystemSounds.h"
#include "export/ImageMimeData.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Opaque, as every capture is.
QImage picture()
{
    QImage image(64, 40, QImage::Format_RGB32);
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

TEST(ImageMimeData, OffersPngThenTiffOfTheSamePicture)
{
    const QImage image = picture();
    const QByteArray png = encode(image, "PNG");
    ImageMimeData data(png);

    EXPECT_EQ(data.formats(), (QStringList{QStringLiteral("image/png"), QStringLiteral("image/tiff")}));
    EXPECT_EQ(data.data(QStringLiteral("image/png")), png);
    const QByteArray tiff = data.data(QStringLiteral("image/tiff"));
    ASSERT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM")) << "not a TIFF";
    const QImage back = QImage::fromData(tiff, "TIFF");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    // Encoded once, then kept.
    EXPECT_EQ(data.tiff().constData(), data.tiff().constData());
}

TEST(ImageMimeData, UndecodablePngIsOfferedAlone)
{
    const QByteArray notPng("\x89PNG\r\n\x1a\n but nothing after the signature");
    ImageMimeData data(notPng);
    EXPECT_EQ(data.formats(), QStringList{QStringLiteral("image/png")});
    EXPECT_FALSE(data.hasFormat(QStringLiteral("image/tiff")));
    EXPECT_EQ(data.data(QStringLiteral("image/png")), notPng);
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
