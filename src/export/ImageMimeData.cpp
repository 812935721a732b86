// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ImageMimeData.h"

#include "base/Log.h"
#include "export/TiffEncoder.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <optional>

namespace {

QByteArray encodeTiff(const QImage &image)
{
    std::optional<QByteArray> out = TiffEncoder::encode(image);
    if (!out) {
        appLog(QStringLiteral("clipboard: no TIFF of the %1x%2 picture")
                   .arg(image.width())
                   .arg(image.height()));
        return {};
    }
    return std::move(*out);
}

// One thread makes every TIFF, and stays: its heap serves one picture after another, where
// the threads of the shared pool would each keep some of theirs after a picture. A child of
// the application, which waits for it when it goes (within the quit's bound). None without
// an application: the TIFF is then made when asked for.
QThreadPool *tiffThread()
{
    static QPointer<QThreadPool> pool;
    if (!pool && QCoreApplication::instance()) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    return pool;
}

} // namespace

struct ImageMimeData::Tiff {
    QMutex mutex;
    QImage pixels; // until the TIFF is made
    std::optional<QByteArray> bytes;

    QByteArray make()
    {
        QMutexLocker lock(&mutex);
        if (!bytes) {
            bytes = encodeTiff(pixels);
            pixels = QImage();
        }
        return *bytes;
    }
};

ImageMimeData::ImageMimeData(const Picture &picture) : png_(picture.png)
{
    if (picture.image.isNull())
        return;
    tiff_ = std::make_shared<Tiff>();
    tiff_->pixels = picture.image;
    // The worker holds the state, not the item: the clipboard may drop the item meanwhile.
    if (QThreadPool *thread = tiffThread())
        thread->start([tiff = tiff_] { tiff->make(); });
}

ImageMimeData::~ImageMimeData() = default;

QStringList ImageMimeData::formats() const
{
    if (offersTiff())
        return {pngType, tiffType};
    return {pngType};
}

bool ImageMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == pngType || (offersTiff() && mimeType == tiffType);
}

QByteArray ImageMimeData::tiff() const
{
    return tiff_ ? tiff_->make() : QByteArray();
}

QVariant ImageMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    const bool png = mimeType == pngType, tiff = !png && offersTiff() && mimeType == tiffType;
    if ((png || tiff) && !served_) {
        served_ = true;
        emit const_cast<ImageMimeData *>(this)->served();
    }
    if (png)
        return png_;
    if (tiff)
        return this->tiff();
    return {};
}
