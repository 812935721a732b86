// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/Picture.h"

#include <QByteArray>
#include <QMimeData>

#include <memory>

// The clipboard item of an exported capture: "image/png" first, "image/tiff" second, the
// same picture. The PNG is the picture's own bytes. The TIFF is made from its pixels, never
// by decoding the PNG, and is offered whenever there are pixels. It is made at once on a
// worker thread (TiffEncoder: about the PNG's size for a screenshot), and the item then
// lets go of the pixels: keeping them until a program asks for a TIFF would hold all of a
// capture's pixels (some 33 MB at 4K) for as long as the clipboard is served, where the
// two encodings take a few megabytes. A request that comes before the worker is done waits
// for it, or makes the TIFF itself when the worker has not started yet.
class ImageMimeData : public QMimeData {
    Q_OBJECT
public:
    static inline const QString pngType = QStringLiteral("image/png");
    static inline const QString tiffType = QStringLiteral("image/tiff");

    // Shares the picture's pixels and bytes; copies neither.
    explicit ImageMimeData(const Picture &picture);
    ~ImageMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    const QByteArray &png() const { return png_; }
    bool offersTiff() const { return tiff_ != nullptr; }
    // The TIFF bytes, waiting for them when they are still being made; empty when they
    // could not be made (logged).
    QByteArray tiff() const;

    // Whether another program has asked for the picture (either format) yet.
    bool wasServed() const { return served_; }

signals:
    // The first time another program asks for the picture, as the request is answered.
    void served();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray png_;
    mutable bool served_ = false;
    // The TIFF and, until it is made, the pixels; shared with the worker that makes it.
    struct Tiff;
    std::shared_ptr<Tiff> tiff_;
};
