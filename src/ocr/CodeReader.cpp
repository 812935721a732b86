/*
 * Finds the barcodes in an image and returns them in reading order. readCodes makes a grey copy,
 * passes it to decode, and tries an inverted copy if that gave nothing; it then sorts the boxes
 * into rows. isWebLink is a separate check on the text of one code.
 */
#include "ocr/CodeReader.h"

#include <QUrl>

#include <ZXing/ReadBarcode.h>

#include <algorithm>

bool RecognizedCode::isWebLink() const
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

namespace {

QList<RecognizedCode> decode(const QImage &grey)
{
    // The view borrows the pixels, so grey must outlive it. The row stride is passed because
    // QImage pads rows to 4 bytes: a row 10 pixels wide takes 12.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QList<RecognizedCode> codes;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        // Starts inside out, so the first corner replaces these values; corners that fall outside
        // the image are clipped off below.
        int left = grey.width(), top = grey.height(), right = 0, bottom = 0;
        for (const ZXing::PointI &p : result.position()) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
        codes.append({QString::fromLatin1(ZXing::ToString(result.format())), QString::fromStdString(result.text()),
                      QRect(QPoint(left, top), QPoint(right, bottom)).intersected(grey.rect())});
    }
    return codes;
}

} // namespace

QList<RecognizedCode> readCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QList<RecognizedCode> codes = decode(grey);
    if (codes.isEmpty()) {
        // This ZXing reads dark modules only; a code drawn light on dark is read inverted.
        grey.invertPixels();
        codes = decode(grey);
    }
    // Rows first: a code whose top lies above the middle of the row's first code joins
    // that row; within a row, left to right.
    std::sort(codes.begin(), codes.end(),
              [](const RecognizedCode &a, const RecognizedCode &b) { return a.box.top() < b.box.top(); });
    // A first code spanning y 100 to 200 has its middle at 150: a code with its top at 140 joins
    // the row, one at 160 starts the next. The sort by top lets the scan stop at the first code
    // that is too low.
    for (qsizetype rowStart = 0; rowStart < codes.size();) {
        qsizetype rowEnd = rowStart + 1;
        const int middle = codes[rowStart].box.center().y();
        while (rowEnd < codes.size() && codes[rowEnd].box.top() <= middle)
            ++rowEnd;
        std::sort(codes.begin() + rowStart, codes.begin() + rowEnd,
                  [](const RecognizedCode &a, const RecognizedCode &b) { return a.box.left() < b.box.left(); });
        rowStart = rowEnd;
    }
    return codes;
}
