#pragma once

#include <QByteArray>
#include <QMimeData>

#include <optional>

// The clipboard item of an exported capture: "image/png" first, "image/tiff" second, the
// same picture. The TIFF form is offered only when the PNG decodes and a TIFF writer is
// installed; it is encoded when a program first asks for it and then kept, because
// encoding it costs more than the PNG render itself and most pastes only want the PNG.
class ImageMimeData : public QMimeData {
    Q_OBJECT
public:
    static inline const QString pngType = QStringLiteral("image/png");
    static inline const QString tiffType = QStringLiteral("image/tiff");

    explicit ImageMimeData(QByteArray png);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    const QByteArray &png() const { return png_; }
    bool offersTiff() const { return offersTiff_; }
    // The TIFF bytes, encoded on the first call; empty when encoding failed after all
    // (a PNG damaged past its header).
    QByteArray tiff() const;

    // Whether a TIFF can be made from this PNG: its header reads as an image and Qt has a
    // TIFF writer. Reads only the header, so it is cheap.
    static bool canMakeTiff(const QByteArray &png);

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray png_;
    bool offersTiff_ = false;
    mutable std::optional<QByteArray> tiff_;
};
