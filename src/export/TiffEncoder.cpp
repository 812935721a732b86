// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/TiffEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Field types and tags of the image file directory (TIFF 6.0).
enum Type : quint16 { typeShort = 3, typeLong = 4, typeRational = 5 };
enum Tag : quint16 {
    imageWidth = 256,
    imageLength = 257,
    bitsPerSample = 258,
    compression = 259,
    photometric = 262,
    stripOffsets = 273,
    samplesPerPixel = 277,
    rowsPerStrip = 278,
    stripByteCounts = 279,
    xResolution = 282,
    yResolution = 283,
    planarConfiguration = 284,
    resolutionUnit = 296,
    predictor = 317,
    extraSamples = 338,
};
constexpr quint16 deflateCompression = 8;
constexpr quint16 rgbPhotometric = 2;
constexpr quint16 horizontalPredictor = 2;
constexpr quint16 unassociatedAlpha = 2;
constexpr quint16 centimetre = 3;

// Pixels per strip: small enough that the conversion buffers stay small, large enough that
// deflate finds its repeats.
constexpr qsizetype stripBytes = 256 * 1024;
// Deflate level: 1 is about as small as higher levels on screenshots, and the fastest.
constexpr int level = 1;

void put16(QByteArray &out, quint16 v)
{
    const char bytes[2] = {char(v & 0xff), char(v >> 8)};
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 v)
{
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.append(bytes, 4);
}

void set32(QByteArray &out, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xff);
}

// One directory entry; `value` is the value itself when it fits in four bytes, else the
// offset of the values.
struct Entry {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value;
};

void putEntry(QByteArray &out, const Entry &e)
{
    put16(out, e.tag);
    put16(out, e.type);
    put32(out, e.count);
    if (e.count == 1 && e.type == typeShort) {
        put16(out, quint16(e.value)); // a lone SHORT sits in the first two bytes
        put16(out, 0);
    } else {
        put32(out, e.value);
    }
}

void alignWord(QByteArray &out)
{
    if (out.size() % 2)
        out.append('\0');
}

} // namespace

std::optional<QByteArray> TiffEncoder::encode(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    const bool alpha = image.hasAlphaChannel();
    const int samples = alpha ? 4 : 3;
    const QImage::Format target = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const qsizetype rowBytes = qsizetype(width) * samples;
    const int stripRows = int(std::clamp<qsizetype>(stripBytes / rowBytes, 1, height));
    const int strips = (height + stripRows - 1) / stripRows;
    // Offsets are 32-bit: a picture over 4 GB of pixels is past any screen.
    if (rowBytes * height > qsizetype(0xF0000000u))
        return std::nullopt;

    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK)
        return std::nullopt;
    struct End {
        z_stream &zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};

    QByteArray out;
    out.append("II*\0", 4);
    put32(out, 0); // the directory's offset, set at the end

    std::vector<quint32> offsets, counts;
    offsets.reserve(size_t(strips));
    counts.reserve(size_t(strips));
    std::vector<uchar> strip(size_t(rowBytes) * size_t(stripRows));
    for (int y = 0; y < height; y += stripRows) {
        const int rows = std::min(stripRows, height - y);
        // The strip's rows as they are, without a copy; converted, they are a small image.
        QImage view(image.constScanLine(y), width, rows, image.bytesPerLine(), image.format());
        if (image.colorCount() > 0)
            view.setColorTable(image.colorTable());
        const QImage converted = view.convertToFormat(target);
        if (converted.isNull())
            return std::nullopt;
        for (int r = 0; r < rows; ++r) {
            uchar *row = strip.data() + size_t(r) * size_t(rowBytes);
            std::memcpy(row, converted.constScanLine(r), size_t(rowBytes));
            // Each sample minus the same sample of the pixel to its left, right to left.
            for (qsizetype i = rowBytes - 1; i >= samples; --i)
                row[i] = uchar(row[i] - row[i - samples]);
        }

        const uLong in = uLong(rowBytes) * uLong(rows);
        if (deflateReset(&zs) != Z_OK)
            return std::nullopt;
        const qsizetype start = out.size();
        const uLong bound = deflateBound(&zs, in);
        out.resize(start + qsizetype(bound));
        zs.next_in = strip.data();
        zs.avail_in = uInt(in);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + start);
        zs.avail_out = uInt(bound);
        if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
            return std::nullopt;
        out.resize(start + qsizetype(bound - zs.avail_out));
        offsets.push_back(quint32(start));
        counts.push_back(quint32(out.size() - start));
    }

    // The values that do not fit in their entries, then the directory.
    alignWord(out);
    const quint32 bitsAt = quint32(out.size());
    for (int i = 0; i < samples; ++i)
        put16(out, 8);
    auto putArray = [&out](const std::vector<quint32> &values) {
        if (values.size() == 1)
            return values.front();
        const quint32 at = quint32(out.size());
        for (const quint32 v : values)
            put32(out, v);
        return at;
    };
    const quint32 offsetsAt = putArray(offsets);
    const quint32 countsAt = putArray(counts);
    // Pixels per centimetre, as the image states them (Qt's default: 96 per inch).
    const quint32 xResolutionAt = quint32(out.size());
    put32(out, quint32(std::max(1, image.dotsPerMeterX())));
    put32(out, 100);
    const quint32 yResolutionAt = quint32(out.size());
    put32(out, quint32(std::max(1, image.dotsPerMeterY())));
    put32(out, 100);

    std::vector<Entry> entries{
        {imageWidth, typeLong, 1, quint32(width)},
        {imageLength, typeLong, 1, quint32(height)},
        {bitsPerSample, typeShort, quint32(samples), bitsAt},
        {compression, typeShort, 1, deflateCompression},
        {photometric, typeShort, 1, rgbPhotometric},
        {stripOffsets, typeLong, quint32(strips), offsetsAt},
        {samplesPerPixel, typeShort, 1, quint32(samples)},
        {rowsPerStrip, typeLong, 1, quint32(stripRows)},
        {stripByteCounts, typeLong, quint32(strips), countsAt},
        {xResolution, typeRational, 1, xResolutionAt},
        {yResolution, typeRational, 1, yResolutionAt},
        {planarConfiguration, typeShort, 1, 1},
        {resolutionUnit, typeShort, 1, centimetre},
        {predictor, typeShort, 1, horizontalPredictor},
    };
    if (alpha)
        entries.push_back({extraSamples, typeShort, 1, unassociatedAlpha});

    alignWord(out);
    set32(out, 4, quint32(out.size()));
    put16(out, quint16(entries.size()));
    for (const Entry &e : entries)
        putEntry(out, e);
    put32(out, 0); // no further image
    // Held for as long as the clipboard is served: no spare capacity from the growing.
    out.squeeze();
    return out;
}
