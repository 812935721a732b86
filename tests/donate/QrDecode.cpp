/*
 * Turns an image into the text of its QR code by way of an 8-bit grey copy, and separately
 * captures the root window by running import and loading the file it leaves at savePath.
 */
#include "QrDecode.h"

#include <QProcess>

#include <ZXing/ReadBarcode.h>

std::optional<QString> decodeQr(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into gray, which must outlive it. Rows are padded, so the stride is
    // passed: 30 pixels take 32 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

QImage screenshotRoot(const QString &savePath)
{
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"), savePath});
    if (!import.waitForFinished(15000) || import.exitCode() != 0)
        return {};
    return QImage(savePath);
}
