// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pixel comparison helpers for the canvas tests (device pixels).

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

struct ImageDifference {
    bool sameSize = false;
    int maxChannel = 0;       // largest difference of one channel
    double overThreshold = 0; // fraction of pixels differing by more than the threshold
};

inline ImageDifference compareImages(const QImage &a, const QImage &b, int threshold)
{
    ImageDifference d;
    if (a.size() != b.size())
        return d;
    d.sameSize = true;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 over = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int m = std::max(
                {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                 std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            d.maxChannel = std::max(d.maxChannel, m);
            over += m > threshold;
        }
    }
    d.overThreshold = double(over) / double(qint64(x.width()) * x.height());
    return d;
}

// Pixel-for-pixel equality of colours, whatever the two formats.
inline bool samePixels(const QImage &a, const QImage &b)
{
    const ImageDifference d = compareImages(a, b, 0);
    return d.sameSize && d.maxChannel == 0;
}
