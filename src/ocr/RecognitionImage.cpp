#include "ocr/RecognitionImage.h"

#include "ocr/InkLayout.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

double scaleForLetterHeight(int letterHeight)
{
    if (letterHeight <= 0)
        return 1;
    const double wanted = double(kTargetLetterHeight) / letterHeight;
    return std::clamp(std::round(wanted * 2) / 2, 1.0, 4.0);
}

namespace {

QImage toGrey(const QImage &source)
{
    if (!source.hasAlphaChannel())
        return source.convertToFormat(QImage::Format_Grayscale8);
    // Transparent pixels read as the white page they would be shown on.
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, source);
    painter.end();
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

// Inverts one level of dark panels: a panel is a large, mostly solid piece of dark pixels;
// it is inverted together with the holes it encloses (its light letters), exactly along its
// own edge. Dark letters are small pieces and frames are hollow, so neither counts. Marks
// each inverted pixel in `flipped`. False when there was no panel.
bool invertDarkPanels(QImage &grey, std::vector<unsigned char> &flipped)
{
    const int w = grey.width(), h = grey.height();
    InkMask dark;
    dark.width = w;
    dark.height = h;
    dark.ink.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            dark.ink[size_t(y) * size_t(w) + size_t(x)] = row[x] < 128 ? 1 : 0;
    }
    std::vector<int> labels;
    const std::vector<InkPiece> pieces = inkPieces(dark, &labels);
    bool any = false;
    std::vector<unsigned char> outside;
    std::vector<QPoint> queue;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect box = pieces[i].box;
        constexpr int minSide = 20;
        if (box.width() < minSide || box.height() < minSide || pieces[i].pixels * 2 < qint64(box.width()) * box.height())
            continue;
        any = true;
        // What the piece does not enclose: reachable from the box's border without
        // crossing the piece.
        const int bw = box.width(), bh = box.height();
        outside.assign(size_t(bw) * size_t(bh), 0);
        queue.clear();
        auto inPiece = [&](int x, int y) { return labels[size_t(y) * size_t(w) + size_t(x)] == int(i); };
        auto visit = [&](int x, int y) {
            unsigned char &o = outside[size_t(y - box.top()) * size_t(bw) + size_t(x - box.left())];
            if (!o && !inPiece(x, y)) {
                o = 1;
                queue.push_back(QPoint(x, y));
            }
        };
        for (int x = box.left(); x <= box.right(); ++x) {
            visit(x, box.top());
            visit(x, box.bottom());
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            visit(box.left(), y);
            visit(box.right(), y);
        }
        while (!queue.empty()) {
            const QPoint p = queue.back();
            queue.pop_back();
            if (p.x() > box.left())
                visit(p.x() - 1, p.y());
            if (p.x() < box.right())
                visit(p.x() + 1, p.y());
            if (p.y() > box.top())
                visit(p.x(), p.y() - 1);
            if (p.y() < box.bottom())
                visit(p.x(), p.y() + 1);
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            uchar *row = grey.scanLine(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                if (outside[size_t(y - box.top()) * size_t(bw) + size_t(x - box.left())])
                    continue;
                row[x] = uchar(255 - row[x]);
                flipped[size_t(y) * size_t(w) + size_t(x)] ^= 1;
            }
        }
    }
    return any;
}

// Turns every region dark on light: dark panels are inverted, and so are light panels
// inside them once inverted, down to three levels (a light field in a dark dialog in a
// light window is two).
bool normalisePolarity(QImage &grey)
{
    const int w = grey.width(), h = grey.height();
    std::vector<unsigned char> dark(size_t(w) * size_t(h), 0);
    bool any = false;
    for (int level = 0; level < 3 && invertDarkPanels(grey, dark); ++level)
        any = true;
    std::array<qint64, 256> histogram[2] = {};
    for (int y = 0; y < h; ++y) {
        uchar *row = grey.scanLine(y);
        const unsigned char *flags = dark.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            ++histogram[flags[x]][row[x]];
    }
    // Both kinds of region get a white background: a grey panel beside a white page would
    // otherwise look like a picture to Tesseract's page layout, and a picture is not read.
    std::array<uchar, 256> lut[2];
    for (int kind = 0; kind < 2; ++kind) {
        const qint64 count = std::accumulate(histogram[kind].begin(), histogram[kind].end(), qint64(0));
        int background = 255;
        for (qint64 seen = 0; background > 0; --background) {
            seen += histogram[kind][size_t(background)];
            if (seen * 2 >= count)
                break;
        }
        background = std::max(background, 128);
        for (int v = 0; v < 256; ++v)
            lut[kind][size_t(v)] = uchar(std::min(255, v * 255 / background));
    }
    for (int y = 0; y < h; ++y) {
        uchar *row = grey.scanLine(y);
        const unsigned char *flags = dark.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            row[x] = lut[flags[x]][row[x]];
    }
    return any;
}

// Whites out the frames of fields and buttons and the rules between rows: hollow pieces
// around other ink and long thin lines. Left in, they join the letters they surround into
// one block that Tesseract then reads as a picture, or not at all.
void eraseFramesAndRules(QImage &grey)
{
    const InkMask mask = InkMask::of(grey);
    std::vector<int> labels;
    const std::vector<InkPiece> pieces = inkPieces(mask, &labels);
    std::vector<unsigned char> erase(pieces.size(), 0);
    bool any = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect box = pieces[i].box;
        const qint64 area = qint64(box.width()) * box.height();
        const bool frame = box.width() >= 24 && box.height() >= 16 && pieces[i].pixels * 8 < area;
        const bool rule = (box.height() <= 3 && box.width() >= 48) || (box.width() <= 3 && box.height() >= 48);
        if (frame || rule) {
            erase[i] = 1;
            any = true;
        }
    }
    if (!any)
        return;
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        const int *label = labels.data() + size_t(y) * size_t(grey.width());
        for (int x = 0; x < grey.width(); ++x) {
            if (label[x] >= 0 && erase[size_t(label[x])])
                row[x] = 255;
        }
    }
}

void binarise(QImage &grey)
{
    const int threshold = otsuThreshold(grey);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = row[x] <= threshold ? 0 : 255;
    }
}

} // namespace

PreparedImage prepareForRecognition(const QImage &source, const PrepareOptions &options)
{
    PreparedImage prepared;
    if (source.isNull())
        return prepared;
    QImage grey = toGrey(source);
    if (options.normalisePolarity)
        prepared.inverted = normalisePolarity(grey);
    eraseFramesAndRules(grey);
    prepared.letterHeight = typicalLetterHeight(InkMask::of(grey));
    double scale = options.scale > 0 ? options.scale : scaleForLetterHeight(prepared.letterHeight);
    const double pixels = double(grey.width()) * double(grey.height());
    if (pixels * scale * scale > double(options.maxPixels))
        scale = std::max(1.0, std::sqrt(double(options.maxPixels) / pixels));
    if (scale != 1) {
        // Smooth scaling keeps the anti-aliased edges as grey levels, which Tesseract's
        // own threshold then places better than a blocky copy would.
        grey = grey.scaled(int(std::lround(grey.width() * scale)), int(std::lround(grey.height() * scale)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (options.binarise)
        binarise(grey);
    prepared.grey = grey;
    prepared.scale = scale;
    return prepared;
}
