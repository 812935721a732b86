#include "export/ImageMimeData.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

bool haveTiffWriter()
{
    static const bool have = QImageWriter::supportedImageFormats().contains("tiff");
    return have;
}

} // namespace

ImageMimeData::ImageMimeData(QByteArray png) : png_(std::move(png)), offersTiff_(canMakeTiff(png_)) {}

bool ImageMimeData::canMakeTiff(const QByteArray &png)
{
    if (!haveTiffWriter())
        return false;
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

QStringList ImageMimeData::formats() const
{
    if (offersTiff_)
        return {pngType, tiffType};
    return {pngType};
}

bool ImageMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == pngType || (offersTiff_ && mimeType == tiffType);
}

QByteArray ImageMimeData::tiff() const
{
    if (!offersTiff_)
        return {};
    if (!tiff_) {
        QByteArray out;
        const QImage image = QImage::fromData(png_, "PNG");
        if (!image.isNull()) {
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "TIFF"))
                out.clear();
        }
        tiff_ = out;
    }
    return *tiff_;
}

QVariant ImageMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    if (mimeType == pngType)
        return png_;
    if (offersTiff_ && mimeType == tiffType)
        return tiff();
    return {};
}
