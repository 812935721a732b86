// SPDX-License-Identifier: GPL-3.0-or-later
// The code reader of the recognition module (ZXing).
#include "ocr/TesseractEngine.h"

#include "ocr/InkLayout.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace {

ZXing::DecodeHints hints()
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(255);
    return hints;
}

// The codes ZXing finds in `grey`, their boxes moved by `offset` and kept inside `bounds`.
QList<RecognizedCode> decode(const QImage &grey, QPoint offset, const QRect &bounds)
{
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    QList<RecognizedCode> codes;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints())) {
        if (!result.isValid())
            continue;
        int left = grey.width(), top = grey.height(), right = 0, bottom = 0;
        for (const ZXing::PointI &p : result.position()) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
        const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)).translated(offset).intersected(bounds);
        codes.append({QString::fromLatin1(ZXing::ToString(result.format())), QString::fromStdString(result.text()), box});
    }
    return codes;
}

// The same code found twice (by two passes, or in two overlapping crops): same kind, same
// contents, and boxes that mostly overlap.
bool sameCode(const RecognizedCode &a, const RecognizedCode &b)
{
    if (a.format != b.format || a.text != b.text)
        return false;
    const QRect both = a.box.intersected(b.box);
    const qint64 smaller = std::min(qint64(a.box.width()) * a.box.height(), qint64(b.box.width()) * b.box.height());
    return !both.isEmpty() && qint64(both.width()) * both.height() * 2 >= smaller;
}

bool addNew(QList<RecognizedCode> &codes, const QList<RecognizedCode> &found)
{
    bool any = false;
    for (const RecognizedCode &code : found) {
        if (std::none_of(codes.begin(), codes.end(), [&](const RecognizedCode &c) { return sameCode(c, code); })) {
            codes.append(code);
            any = true;
        }
    }
    return any;
}

void whiteOut(QImage &grey, const QList<RecognizedCode> &codes, uchar paper)
{
    for (const RecognizedCode &code : codes) {
        const QRect r = code.box.adjusted(-4, -4, 4, 4).intersected(grey.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(grey.scanLine(y) + r.left(), r.width(), paper);
    }
}

// Parts of the image that may hold a code on their own: blocks of ink cut apart along
// their quiet zones, as dense as modules and bars are (text is sparser) and large enough.
QList<QRect> candidates(const QImage &grey)
{
    const InkMask mask = InkMask::of(grey);
    QList<QRect> out;
    for (const TextBand &block : layoutBlocks(mask, 4)) {
        qint64 ink = 0;
        const QRect r = block.rect;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += mask.at(x, y);
        const qint64 area = qint64(r.width()) * r.height();
        if (std::min(r.width(), r.height()) >= 21 && ink * 10 >= area * 2)
            out.append(r);
    }
    return out;
}

// Every code of one polarity: the whole image in rounds (what was found whitened before the
// next, so a detector busy with one code finds the others), then each candidate part alone
// with a quiet zone around it, which is how a grid of codes is read whole.
QList<RecognizedCode> readAll(const QImage &grey)
{
    QList<RecognizedCode> codes;
    QImage rest = grey;
    for (int round = 0; round < 4; ++round) {
        if (!addNew(codes, decode(rest, {}, rest.rect())))
            break;
        whiteOut(rest, codes, 255);
    }
    // The parts come from the image as it was: a box ZXing placed too wide must not hide a
    // neighbour.
    const QList<QRect> parts = candidates(grey);
    if (parts.size() > 1024)
        return codes;
    for (const QRect &part : parts) {
        const int quiet = std::max(8, std::max(part.width(), part.height()) / 8);
        QImage crop(part.size() + QSize(2 * quiet, 2 * quiet), QImage::Format_Grayscale8);
        crop.fill(255);
        for (int y = 0; y < part.height(); ++y)
            std::copy_n(grey.constScanLine(part.top() + y) + part.left(), part.width(), crop.scanLine(quiet + y) + quiet);
        addNew(codes, decode(crop, part.topLeft() - QPoint(quiet, quiet), grey.rect()));
    }
    return codes;
}

// QR codes that could not be decoded, found by their three finders: a square ring seven
// modules wide round a solid square of three, three of one size at the corners of a square
// (top left, top right, bottom left; upright, as codes stand on screens). Returns each
// code's box.
QList<QRect> undecodedQrCodes(const QImage &grey)
{
    std::vector<int> labels;
    const InkMask mask = InkMask::of(grey);
    const std::vector<InkPiece> pieces = inkPieces(mask, &labels);
    auto fill = [](const InkPiece &p) { return double(p.pixels) / (double(p.box.width()) * p.box.height()); };
    auto square = [](const QRect &r) { return std::abs(r.width() - r.height()) <= std::max(2, r.width() / 7); };
    // The solid middles, by the piece that holds each one's centre in its ring.
    std::vector<QRect> finders;
    for (const InkPiece &middle : pieces) {
        const QRect m = middle.box;
        if (m.width() < 3 || !square(m) || fill(middle) < 0.8)
            continue;
        // Straight up from the middle: white (the gap), then the ring.
        int y = m.top() - 1;
        while (y >= 0 && !mask.at(m.center().x(), y))
            --y;
        if (y < 0)
            continue;
        const int ring = labels[size_t(y) * size_t(mask.width) + size_t(m.center().x())];
        if (ring < 0)
            continue;
        const InkPiece &outer = pieces[size_t(ring)];
        const QRect o = outer.box;
        const double ratio = double(m.width()) / o.width();
        const int slack = std::max(2, o.width() / 10);
        if (!square(o) || ratio < 0.3 || ratio > 0.56 || fill(outer) < 0.35 || fill(outer) > 0.68 ||
            std::abs(o.center().x() - m.center().x()) > slack || std::abs(o.center().y() - m.center().y()) > slack)
            continue;
        finders.push_back(o);
    }
    QList<QRect> codes;
    if (finders.size() > 300)
        return codes;
    for (const QRect &a : finders) {
        for (const QRect &b : finders) {
            for (const QRect &c : finders) {
                if (&a == &b || &a == &c || &b == &c)
                    continue;
                const int size = a.width(), slack = std::max(2, size / 5);
                auto alike = [&](const QRect &r) { return std::abs(r.width() - size) <= slack; };
                const int across = b.left() - a.left(), down = c.top() - a.top();
                // Finders of a code stand at least 14 modules apart (7 of them a finder).
                if (!alike(b) || !alike(c) || across < 2 * size || down < 2 * size ||
                    std::abs(across - down) > slack + size / 7 || std::abs(b.top() - a.top()) > slack ||
                    std::abs(c.left() - a.left()) > slack)
                    continue;
                codes.append(QRect(QPoint(a.left(), a.top()), QPoint(b.right(), c.bottom())));
            }
        }
    }
    return codes;
}

} // namespace

QList<RecognizedCode> readCodesWithZXing(const QImage &image, QList<QRect> *unreadable)
{
    if (image.isNull())
        return {};
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QList<RecognizedCode> codes = readAll(grey);
    QImage rest;
    if (unreadable) {
        rest = grey;
        whiteOut(rest, codes, 255);
        *unreadable = undecodedQrCodes(rest);
    }
    // This ZXing reads dark modules only; codes drawn light on dark are read inverted.
    grey.invertPixels();
    whiteOut(grey, codes, 0);
    addNew(codes, readAll(grey));
    if (unreadable) {
        rest = grey;
        whiteOut(rest, codes, 255);
        *unreadable += undecodedQrCodes(rest);
    }
    // Rows first: a code whose top lies above the middle of the row's first code joins
    // that row; within a row, left to right.
    std::sort(codes.begin(), codes.end(),
              [](const RecognizedCode &a, const RecognizedCode &b) { return a.box.top() < b.box.top(); });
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

std::optional<QString> readQrWithZXing(const QImage &image, bool thorough)
{
    if (image.isNull())
        return std::nullopt;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(thorough);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}
