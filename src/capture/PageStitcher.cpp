// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/PageStitcher.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const uchar *pixelAt(const QImage &image, int x, int y)
{
    return image.constScanLine(y) + qsizetype(x) * 4;
}

// Whether rows [y0, y1) of `cur`, columns [x0, x1), equal the rows `offset` lower in `prev`.
bool overlapEqual(const QImage &prev, const QImage &cur, int offset, int y0, int y1, int x0, int x1)
{
    const size_t n = size_t(x1 - x0) * 4;
    for (int y = y0; y < y1; ++y)
        if (std::memcmp(pixelAt(cur, x0, y), pixelAt(prev, x0, y + offset), n) != 0)
            return false;
    return true;
}

bool columnEqual(const QImage &prev, const QImage &cur, int offset, int y0, int y1, int x)
{
    for (int y = y0; y < y1; ++y)
        if (std::memcmp(pixelAt(cur, x, y), pixelAt(prev, x, y + offset), 4) != 0)
            return false;
    return true;
}

} // namespace

void PageStitcher::Free::operator()(uchar *p) const
{
    std::free(p);
}

PageStitcher::PageStitcher(int maxHeight) : maxHeight_(maxHeight) {}

PageStitcher::~PageStitcher() = default;

int PageStitcher::heightWithin(int width, int maxHeight, qint64 maxPixels)
{
    if (width <= 0)
        return maxHeight;
    return int(std::min<qint64>(maxHeight, maxPixels / width));
}

std::vector<uint64_t> PageStitcher::hashes(const QImage &frame) const
{
    std::vector<uint64_t> out(size_t(frame.height()));
    const size_t n = size_t(bandRight_ - bandLeft_) * 4;
    for (int y = 0; y < frame.height(); ++y)
        out[size_t(y)] = qHashBits(pixelAt(frame, bandLeft_, y), n, 0x9e3779b9u);
    return out;
}

void PageStitcher::write(const QImage &frame, int fromRow, int at)
{
    const size_t n = size_t(frame.width()) * 4;
    for (int y = fromRow; y < frame.height(); ++y)
        std::memcpy(rows_.get() + qsizetype(at + y) * stride_, frame.constScanLine(y), n);
}

PageStitcher::Step PageStitcher::add(const QImage &frameIn)
{
    if (frameIn.isNull() || frameIn.depth() != 32)
        return {Result::wrongSize};
    if (!frames_) {
        const int h = frameIn.height();
        if (h > maxHeight_)
            return {Result::full};
        size_ = frameIn.size();
        format_ = frameIn.format();
        stride_ = qsizetype(size_.width()) * 4;
        // Reserved whole; the allocator maps pages as rows are written.
        rows_.reset(static_cast<uchar *>(std::malloc(size_t(stride_) * size_t(maxHeight_))));
        if (!rows_)
            return {Result::full};
        // The middle three quarters propose offsets: scroll bars and side panels sit at the edges.
        const int w = size_.width();
        const int margin = w >= 32 ? w / 8 : 0;
        bandLeft_ = margin;
        bandRight_ = w - margin;
        left_ = 0;
        right_ = w;
        last_ = frameIn;
        lastHashes_ = hashes(frameIn);
        write(frameIn, 0, 0);
        top_ = 0;
        frames_ = 1;
        return {Result::first};
    }
    if (frameIn.size() != size_ || frameIn.depth() != 32)
        return {Result::wrongSize};

    const QImage &prev = last_;
    const QImage &cur = frameIn;
    const int H = size_.height();
    const std::vector<uint64_t> hc = hashes(cur);
    const std::vector<uint64_t> &hp = lastHashes_;

    int header = 0;
    while (header < H && hc[size_t(header)] == hp[size_t(header)])
        ++header;
    if (header == H) {
        // The middle did not move; whatever changed at the edges, the page did not scroll.
        return {Result::unchanged};
    }
    int footer = 0;
    while (footer < H - header && hc[size_t(H - 1 - footer)] == hp[size_t(H - 1 - footer)])
        ++footer;
    const int body = H - header - footer;

    // Every offset whose overlap (at least minOverlap rows) agrees row for row.
    int found = 0, offset = 0;
    for (int d = 1; d <= body - minOverlap; ++d) {
        bool match = true;
        for (int y = header; y < H - footer - d; ++y)
            if (hc[size_t(y)] != hp[size_t(y + d)]) {
                match = false;
                break;
            }
        if (match) {
            if (++found > 1)
                return {Result::ambiguous};
            offset = d;
        }
    }
    if (!found)
        return {Result::noMatch};

    // The overlap's rows, then the columns beside the middle that scroll with it.
    const int y0 = header, y1 = H - footer - offset;
    if (!overlapEqual(prev, cur, offset, y0, y1, bandLeft_, bandRight_))
        return {Result::noMatch};
    int left = bandLeft_;
    while (left > 0 && columnEqual(prev, cur, offset, y0, y1, left - 1))
        --left;
    int right = bandRight_;
    while (right < size_.width() && columnEqual(prev, cur, offset, y0, y1, right))
        ++right;

    const int top = top_ + offset;
    if (top + H > maxHeight_)
        return {Result::full, offset};

    // The rows below the header: the overlap again (the same pixels) and the new rows, which
    // push the last frame's footer down to the new bottom.
    write(cur, header, top);
    top_ = top;
    left_ = std::max(left_, left);
    right_ = std::min(right_, right);
    last_ = cur;
    lastHashes_ = hc;
    ++frames_;
    return {Result::placed, offset};
}

QImage PageStitcher::view() const
{
    if (!frames_)
        return {};
    return QImage(rows_.get() + qsizetype(left_) * 4, right_ - left_, height(), stride_, format_);
}

QImage PageStitcher::take()
{
    if (!frames_)
        return {};
    const int h = height();
    // Rows past the picture go back before it is handed over.
    uchar *data = static_cast<uchar *>(std::realloc(rows_.get(), size_t(stride_) * size_t(h)));
    if (data)
        (void)rows_.release();
    else
        data = rows_.release();
    QImage out(data + qsizetype(left_) * 4, right_ - left_, h, stride_, format_,
               [](void *p) { std::free(p); }, data);
    frames_ = 0;
    last_ = QImage();
    lastHashes_.clear();
    return out;
}
