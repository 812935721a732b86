// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/PngEncoder.h"

#include <QThread>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t windowSize = 32768;
// Above this a band is split further, so no IDAT chunk comes near the 2^31 length limit.
constexpr size_t maxBandBytes = size_t(256) << 20;

enum class Source { rgb32, argb32, argb32Premultiplied, rgb888, rgba8888 };

struct Layout {
    Source source;
    int width = 0;
    int height = 0;
    int bpp = 3;         // bytes per pixel in the file
    size_t rowBytes = 0; // without the filter byte
};

#if defined(__SSE2__)
// RGB32 pixels (B G R 0xff in memory) as R G B, four pixels per byte shuffle; SSSE3, which
// x86-64 CPUs of the last fifteen years have, is looked for at run time. Returns how many
// pixels it did: all but the last two to five, where a 16-byte store would pass the row.
__attribute__((target("ssse3"))) int rgb32ToRgbShuffled(const QRgb *px, int width, uint8_t *out)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4, out += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(px + x)), order));
    return x;
}

const bool cpuHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

// One row of the image as the file's bytes: R G B or R G B A, not premultiplied. out must
// hold one byte more than the row.
void rawRow(const QImage &image, const Layout &l, int y, uint8_t *out)
{
    const uchar *line = image.constScanLine(y);
    switch (l.source) {
    case Source::rgb888:
    case Source::rgba8888:
        std::memcpy(out, line, l.rowBytes);
        return;
    case Source::rgb32: {
        // Each pixel stored as four bytes R G B 0, the next one overwriting the 0; out has
        // room for one byte past the row.
        const QRgb *px = reinterpret_cast<const QRgb *>(line);
        int x = 0;
#if defined(__SSE2__)
        if (cpuHasSsse3) {
            x = rgb32ToRgbShuffled(px, l.width, out);
            out += 3 * x;
        }
#endif
        for (; x < l.width; ++x, out += 3)
            qToBigEndian(quint32(px[x] << 8), out);
        return;
    }
    case Source::argb32:
    case Source::argb32Premultiplied: {
        const bool premultiplied = l.source == Source::argb32Premultiplied;
        const QRgb *px = reinterpret_cast<const QRgb *>(line);
        for (int x = 0; x < l.width; ++x, out += 4) {
            QRgb p = px[x];
            if (premultiplied && qAlpha(p) != 255)
                p = qUnpremultiply(p);
            out[0] = uint8_t(qRed(p));
            out[1] = uint8_t(qGreen(p));
            out[2] = uint8_t(qBlue(p));
            out[3] = uint8_t(qAlpha(p));
        }
        return;
    }
    }
}

inline uint8_t paethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return pb <= pc ? uint8_t(b) : uint8_t(c);
}

#if defined(__SSE2__)
// Sixteen bytes at a time with SSE2, which every x86-64 CPU has. Each helper gives exactly
// the bytes or sums of the scalar loops below, so the file does not depend on the CPU.

inline __m128i load16(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// |int8(v)| per byte, as an unsigned byte: the smaller of v and -v (0x80 gives 128).
inline __m128i absBytes(__m128i v)
{
    return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
}

// (a + b) >> 1 per byte: the rounding-up average less the bit it rounded up by.
inline __m128i floorAverage(__m128i a, __m128i b)
{
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Paeth's predictor of eight bytes in 16-bit lanes.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c)
{
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
    // a when pa <= pb and pa <= pc, else b when pb <= pc, else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

// Paeth's predictor of sixteen bytes: left a, above b, upper left c.
inline __m128i paethBytes(__m128i a, __m128i b, __m128i c)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = paeth16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z));
    const __m128i hi = paeth16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z));
    return _mm_packus_epi16(lo, hi);
}

// The two 64-bit halves of a psadbw accumulator added up.
inline uint64_t sumHalves(__m128i v)
{
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(halves), v);
    return halves[0] + halves[1];
}
#endif

// Writes the filtered row (without its type byte) into out. prior is a zero row for the first row.
void applyFilter(PngEncoder::Filter f, const uint8_t *raw, const uint8_t *prior, size_t n, int bpp,
                 uint8_t *out)
{
    using PngEncoder::Filter;
    const size_t b = size_t(bpp);
    switch (f) {
    case Filter::none:
    case Filter::adaptive:
    case Filter::chosen:
        std::memcpy(out, raw, n);
        return;
    case Filter::sub:
        std::memcpy(out, raw, b);
        for (size_t i = b; i < n; ++i)
            out[i] = uint8_t(raw[i] - raw[i - b]);
        return;
    case Filter::up:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(raw[i] - prior[i]);
        return;
    case Filter::average: {
        for (size_t i = 0; i < std::min(b, n); ++i)
            out[i] = uint8_t(raw[i] - (prior[i] >> 1));
        size_t i = b;
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(out + i),
                _mm_sub_epi8(load16(raw + i), floorAverage(load16(raw + i - b), load16(prior + i))));
#endif
        for (; i < n; ++i)
            out[i] = uint8_t(raw[i] - ((unsigned(raw[i - b]) + prior[i]) >> 1));
        return;
    }
    case Filter::paeth: {
        for (size_t i = 0; i < std::min(b, n); ++i)
            out[i] = uint8_t(raw[i] - prior[i]);
        size_t i = b;
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                             _mm_sub_epi8(load16(raw + i), paethBytes(load16(raw + i - b), load16(prior + i),
                                                                      load16(prior + i - b))));
#endif
        for (; i < n; ++i)
            out[i] = uint8_t(raw[i] - paethPredictor(raw[i - b], prior[i], prior[i - b]));
        return;
    }
    }
}

// Pixels per segment of a row when rows are told apart as flat or busy.
constexpr size_t segmentPixels = 32;

inline int absByte(uint8_t v)
{
    return std::abs(int(int8_t(v)));
}

// The sums of absolute residues of none, sub, up, average and paeth over bytes [s0, s1) of a
// row, in one pass and without writing the filtered bytes.
void addCosts(const uint8_t *raw, const uint8_t *prior, size_t s0, size_t s1, size_t b, uint64_t cost[5])
{
    uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    for (size_t i = s0; i < std::min(s1, b); ++i) {
        // First pixel of the row: left and upper left count as zero.
        c0 += uint32_t(absByte(raw[i]));
        c1 += uint32_t(absByte(raw[i]));
        c2 += uint32_t(absByte(uint8_t(raw[i] - prior[i])));
        c3 += uint32_t(absByte(uint8_t(raw[i] - (prior[i] >> 1))));
        c4 += uint32_t(absByte(uint8_t(raw[i] - prior[i])));
    }
    size_t i = std::max(s0, b);
#if defined(__SSE2__)
    if (i + 16 <= s1) {
        const __m128i z = _mm_setzero_si128();
        __m128i sum[5] = {z, z, z, z, z};
        for (; i + 16 <= s1; i += 16) {
            const __m128i x = load16(raw + i), a = load16(raw + i - b), up = load16(prior + i),
                          c = load16(prior + i - b);
            sum[0] = _mm_add_epi64(sum[0], _mm_sad_epu8(absBytes(x), z));
            sum[1] = _mm_add_epi64(sum[1], _mm_sad_epu8(absBytes(_mm_sub_epi8(x, a)), z));
            sum[2] = _mm_add_epi64(sum[2], _mm_sad_epu8(absBytes(_mm_sub_epi8(x, up)), z));
            sum[3] = _mm_add_epi64(sum[3], _mm_sad_epu8(absBytes(_mm_sub_epi8(x, floorAverage(a, up))), z));
            sum[4] = _mm_add_epi64(sum[4], _mm_sad_epu8(absBytes(_mm_sub_epi8(x, paethBytes(a, up, c))), z));
        }
        for (int k = 0; k < 5; ++k)
            cost[k] += sumHalves(sum[k]);
    }
#endif
    for (; i < s1; ++i) {
        const int x = raw[i], a = raw[i - b], up = prior[i], c = prior[i - b];
        const int p = a + up - c;
        const int pa = std::abs(p - a), pb = std::abs(p - up), pc = std::abs(p - c);
        const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? up : c);
        c0 += uint32_t(absByte(uint8_t(x)));
        c1 += uint32_t(absByte(uint8_t(x - a)));
        c2 += uint32_t(absByte(uint8_t(x - up)));
        c3 += uint32_t(absByte(uint8_t(x - ((a + up) >> 1))));
        c4 += uint32_t(absByte(uint8_t(x - paeth)));
    }
    cost[0] += c0;
    cost[1] += c1;
    cost[2] += c2;
    cost[3] += c3;
    cost[4] += c4;
}

// Bytes of [s0, s1) that start three bytes in a row repeating the three one pixel to the left,
// or the three above: a whole pixel's worth, so that the near misses of a smooth photograph
// (one channel equal, the others off by one) do not count, while a plain panel, the ground
// around text and a repeated glyph do.
size_t repeats(const uint8_t *raw, const uint8_t *prior, size_t s0, size_t s1, size_t b, size_t n)
{
    const auto same = [&](size_t i) {
        const bool left = i >= b && raw[i] == raw[i - b] && raw[i + 1] == raw[i + 1 - b] &&
                          raw[i + 2] == raw[i + 2 - b];
        const bool up = raw[i] == prior[i] && raw[i + 1] == prior[i + 1] && raw[i + 2] == prior[i + 2];
        return size_t(left || up);
    };
    // The last two bytes of the row have no three-byte window of their own.
    s1 = std::min(s1, n - 2);
    size_t count = 0;
    size_t i = s0;
    for (; i < std::min(s1, b); ++i)
        count += same(i);
#if defined(__SSE2__)
    if (i + 16 <= s1) {
        const __m128i one = _mm_set1_epi8(1);
        __m128i sum = _mm_setzero_si128();
        for (; i + 16 <= s1; i += 16) {
            __m128i left = _mm_set1_epi8(-1), up = left;
            for (size_t k = 0; k < 3; ++k) {
                const __m128i x = load16(raw + i + k);
                left = _mm_and_si128(left, _mm_cmpeq_epi8(x, load16(raw + i + k - b)));
                up = _mm_and_si128(up, _mm_cmpeq_epi8(x, load16(prior + i + k)));
            }
            sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_and_si128(_mm_or_si128(left, up), one), _mm_setzero_si128()));
        }
        count += size_t(sumHalves(sum));
    }
#endif
    for (; i < s1; ++i)
        count += same(i);
    return count;
}

// The zlib stream's adler32 of n more bytes. zlib's own adds one byte at a time; this takes
// sixteen at once (the plain sums with psadbw, the position-weighted ones with pmaddwd) and
// reduces modulo 65521 once per 64 KB, in 64-bit arithmetic.
uLong adler32Of(uLong adler, const uint8_t *p, size_t n)
{
#if defined(__SSE2__)
    constexpr uint64_t base = 65521;
    uint64_t s1 = adler & 0xffff, s2 = (adler >> 16) & 0xffff;
    const __m128i z = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        // At most 4096 blocks: the weighted sums stay below 2^26 in each 32-bit lane.
        const size_t blocks = std::min<size_t>(n / 16, 4096);
        __m128i sums = z, before = z, weighted = z;
        for (size_t k = 0; k < blocks; ++k, p += 16) {
            const __m128i x = load16(p);
            before = _mm_add_epi64(before, sums); // the byte sums of the earlier blocks
            sums = _mm_add_epi64(sums, _mm_sad_epu8(x, z));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, z), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, z), weightsHigh));
        }
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), weighted);
        s2 += 16 * (blocks * s1 + sumHalves(before)) + uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
        s1 += sumHalves(sums);
        s1 %= base;
        s2 %= base;
        n -= blocks * 16;
    }
    for (size_t i = 0; i < n; ++i) {
        s1 += p[i];
        s2 += s1;
    }
    return uLong(((s2 % base) << 16) | (s1 % base));
#else
    return adler32(adler, p, uInt(n));
#endif
}

// The bits an ideal entropy coder spends on bytes with these counts: sum of c * log2(N / c).
double entropyBits(const uint32_t hist[256], uint32_t total)
{
    // n * log2(n) up to the longest row's sampled byte count (a row of 16K RGBA pixels).
    static const std::vector<double> nlog = [] {
        std::vector<double> t(size_t(1) << 15);
        for (size_t i = 1; i < t.size(); ++i)
            t[i] = double(i) * std::log2(double(i));
        return t;
    }();
    const auto at = [&](uint32_t c) { return c < nlog.size() ? nlog[c] : double(c) * std::log2(double(c)); };
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += at(hist[i]);
    return at(total) - sum;
}

// The filter (0-4) whose residues of this row an entropy coder codes in the fewest bits,
// estimated from one byte in bpp + 1, so that each channel counts in turn (every other byte
// made files 0.01-0.04 % smaller, in 6 % more time on photographs). On photographic rows
// deflate finds few matches, so the size is the Huffman coding of the residues: their
// spread, not their sum of magnitudes (what `adaptive` goes by), decides it, and this choice
// gives files a few percent smaller there.
int leastBits(const uint8_t *raw, const uint8_t *prior, const Layout &l, std::vector<uint8_t> &scratch)
{
    const size_t n = l.rowBytes;
    scratch.resize(n);
    double bestBits = 0;
    int best = 0;
    for (int k = 0; k < 5; ++k) {
        applyFilter(PngEncoder::Filter(k), raw, prior, n, l.bpp, scratch.data());
        uint32_t hist[256] = {};
        uint32_t total = 0;
        for (size_t i = 0; i < n; i += size_t(l.bpp) + 1, ++total)
            ++hist[scratch[i]];
        const double bits = entropyBits(hist, total);
        if (k == 0 || bits < bestBits) {
            bestBits = bits;
            best = k;
        }
    }
    return best;
}

// Filters one row into out: the filter type byte, then the filtered bytes.
//
// `chosen` first looks at the row in segments. A segment where at least a quarter of the
// bytes start a whole pixel's repeat of the pixel to the left or the one above (panels, text
// on a plain background, icons) is flat; one where fewer do (a photo, a soft gradient,
// noise) is busy. Counting single bytes instead took the smooth areas of a photograph in a
// viewer for flat and left them unfiltered, 17 % larger than Qt's file. A row without busy
// segments, or with only a few, stays unfiltered: deflate finds those repeats and whole
// repeated glyphs best in unfiltered bytes. A row with busy segments is what filters are
// for; it gets the filter whose residues over the whole row code in the fewest bits
// (leastBits), since deflate runs over the flat part of that row in the same block and the
// same filter's residues there (zeros on a panel, noise around text) count as much.
//
// Returns how many bytes of the row lie in busy segments, when `measure` is set or the
// filter is `chosen` (else 0): what the deflate strategy is chosen by. With `chosen`, a
// filtered row's residues in its busy segments are also measured: their entropy (over every
// other byte) is added to bits, the bytes it was taken over to samples.
size_t filterRow(PngEncoder::Filter f, const uint8_t *raw, const uint8_t *prior, const Layout &l,
                 uint8_t *out, bool measure, std::vector<uint8_t> &scratch, double &bits, size_t &samples)
{
    using PngEncoder::Filter;
    const size_t n = l.rowBytes;
    const size_t b = size_t(l.bpp);
    const size_t segment = segmentPixels * b;
    // Which segments are busy, for rows of up to 1024 segments (32768 pixels); longer rows
    // are not measured.
    constexpr size_t maxSegments = 1024;
    bool busySegment[maxSegments];
    const bool recordSegments = n <= maxSegments * segment;
    size_t busy = 0;
    // A row equal to the one above (a plain area, the space between lines) is flat throughout.
    if ((f == Filter::chosen || measure) && std::memcmp(raw, prior, n) != 0) {
        for (size_t s0 = 0, k = 0; s0 < n; s0 += segment, ++k) {
            const size_t s1 = std::min(n, s0 + segment);
            const bool isBusy = repeats(raw, prior, s0, s1, b, n) * 4 < s1 - s0;
            if (recordSegments)
                busySegment[k] = isBusy;
            if (isBusy)
                busy += s1 - s0;
        }
    }
    const bool measureBusy = f == Filter::chosen && busy * 8 >= n && recordSegments;
    if (f == Filter::chosen) {
        f = busy * 8 < n ? Filter::none : Filter(leastBits(raw, prior, l, scratch));
    } else if (f == Filter::adaptive) {
        uint64_t cost[5] = {};
        addCosts(raw, prior, 0, n, b, cost);
        size_t best = 0;
        for (size_t k = 1; k < 5; ++k)
            if (cost[k] < cost[best])
                best = k;
        f = Filter(best);
    }
    out[0] = uint8_t(f);
    applyFilter(f, raw, prior, n, l.bpp, out + 1);
    if (measureBusy) {
        uint32_t hist[256] = {};
        uint32_t total = 0;
        for (size_t s0 = 0, k = 0; s0 < n; s0 += segment, ++k)
            if (busySegment[k])
                for (size_t i = s0, s1 = std::min(n, s0 + segment); i < s1; i += 2, ++total)
                    ++hist[out[1 + i]];
        bits += entropyBits(hist, total);
        samples += total;
    }
    return busy;
}

// Reads a raw deflate stream's blocks and Huffman codes without producing its bytes, to find
// where its final block's header is and where that block ends (in bits from the stream's
// start), and to count the bytes it would inflate to. libdeflate compresses whole buffers
// into complete streams, always marking its last block final; to go on with the next
// segment's stream that mark must be cleared, and only a reading of every block finds it.
class DeflateWalker {
public:
    struct Final {
        size_t header = 0; // bit of the final block's BFINAL flag
        size_t end = 0;    // bit after its end-of-block code
    };

    DeflateWalker(const uint8_t *data, size_t n) : m_data(data), m_next(data), m_end(data + n), m_bits(n * 8) {}

    // Absent when the stream is not one valid stream of exactly `expected` bytes.
    std::optional<Final> walk(size_t expected)
    {
        size_t produced = 0;
        for (;;) {
            refill();
            const size_t header = position();
            if (header + 3 > m_bits)
                return std::nullopt;
            const bool last = take(1) != 0;
            const uint32_t type = take(2);
            if (type == 0) {
                take(m_count & 7); // to the byte boundary
                refill();
                const uint32_t len = take(16), nlen = take(16);
                if ((len ^ 0xffffu) != nlen)
                    return std::nullopt;
                const size_t at = position() / 8 + len;
                if (position() > m_bits || at > size_t(m_end - m_data))
                    return std::nullopt;
                // Read on from the byte after the stored bytes.
                m_next = m_data + at;
                m_buf = 0;
                m_count = 0;
                m_past = 0;
                produced += len;
            } else if (type == 3 || !(type == 1 ? fixedCodes() : dynamicCodes()) || !symbols(produced)) {
                return std::nullopt;
            }
            if (last) {
                const size_t end = position();
                // Nothing but the final byte's padding may follow.
                if (produced != expected || end > m_bits || m_bits - end >= 8)
                    return std::nullopt;
                return Final{header, end};
            }
        }
    }

private:
    // A canonical Huffman code: codes of up to fastBits bits looked up in one step, longer
    // ones (rare, being the least frequent symbols) read bit by bit.
    struct Code {
        static constexpr int fastBits = 10;
        uint16_t fast[1 << fastBits]; // symbol << 4 | length; 0 for a longer code
        uint16_t count[16];
        uint16_t symbol[288];

        bool build(const uint8_t *lengths, int n)
        {
            std::fill(std::begin(count), std::end(count), uint16_t(0));
            for (int i = 0; i < n; ++i)
                ++count[lengths[i]];
            count[0] = 0;
            int left = 1;
            for (int len = 1; len < 16; ++len) {
                left = (left << 1) - count[len];
                if (left < 0)
                    return false; // more codes than the lengths allow
            }
            uint16_t offset[16];
            offset[1] = 0;
            for (int len = 1; len < 15; ++len)
                offset[len + 1] = uint16_t(offset[len] + count[len]);
            for (int i = 0; i < n; ++i)
                if (lengths[i] != 0)
                    symbol[offset[lengths[i]]++] = uint16_t(i);
            std::fill(std::begin(fast), std::end(fast), uint16_t(0));
            uint32_t code = 0;
            int index = 0;
            for (int len = 1; len < 16; ++len, code <<= 1) {
                for (int k = 0; k < count[len]; ++k, ++code, ++index) {
                    if (len > fastBits)
                        continue;
                    // Deflate sends a code's bits first bit first: the table is indexed by them reversed.
                    uint32_t reversed = 0;
                    for (int b = 0; b < len; ++b)
                        reversed |= ((code >> b) & 1u) << (len - 1 - b);
                    for (uint32_t j = reversed; j < (1u << fastBits); j += 1u << len)
                        fast[j] = uint16_t(symbol[index] << 4 | len);
                }
            }
            return true;
        }
    };

    // Bits read so far.
    size_t position() const { return size_t(m_next - m_data + m_past) * 8 - size_t(m_count); }
    // At least 56 bits in the buffer; past the end of the stream they are zeros, which the
    // callers find out by the position.
    void refill()
    {
        if (m_end - m_next >= 8) {
            uint64_t v;
            std::memcpy(&v, m_next, 8);
            m_buf |= qFromLittleEndian(v) << m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        for (; m_count <= 56; m_count += 8) {
            if (m_next < m_end)
                m_buf |= uint64_t(*m_next++) << m_count;
            else
                ++m_past;
        }
    }
    // The next n bits (the buffer holding them), as deflate packs them: first bit lowest.
    uint32_t take(int n)
    {
        const uint32_t v = uint32_t(m_buf & ((uint64_t(1) << n) - 1));
        m_buf >>= n;
        m_count -= n;
        return v;
    }
    // One symbol of code c; the buffer must hold 15 bits.
    int decode(const Code &c)
    {
        const uint16_t e = c.fast[m_buf & ((1u << Code::fastBits) - 1)];
        if (e != 0) {
            take(e & 15);
            return e >> 4;
        }
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= int(take(1));
            const int count = c.count[len];
            if (code - count < first)
                return c.symbol[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    bool fixedCodes()
    {
        uint8_t lengths[288 + 32];
        std::fill(lengths, lengths + 144, uint8_t(8));
        std::fill(lengths + 144, lengths + 256, uint8_t(9));
        std::fill(lengths + 256, lengths + 280, uint8_t(7));
        std::fill(lengths + 280, lengths + 288, uint8_t(8));
        std::fill(lengths + 288, lengths + 320, uint8_t(5));
        return m_literals.build(lengths, 288) && m_distances.build(lengths + 288, 30);
    }

    bool dynamicCodes()
    {
        static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        refill();
        const int literals = int(take(5)) + 257, distances = int(take(5)) + 1, lengthCodes = int(take(4)) + 4;
        if (literals > 286 || distances > 30)
            return false;
        uint8_t lengths[286 + 30] = {};
        for (int i = 0; i < lengthCodes; ++i) {
            refill();
            lengths[order[i]] = uint8_t(take(3));
        }
        if (!m_lengths.build(lengths, 19))
            return false;
        std::fill(std::begin(lengths), std::end(lengths), uint8_t(0));
        const int total = literals + distances;
        for (int i = 0; i < total;) {
            refill();
            if (position() > m_bits)
                return false;
            const int sym = decode(m_lengths);
            int repeat = 0;
            uint8_t value = 0;
            if (sym < 0)
                return false;
            if (sym < 16) {
                lengths[i++] = uint8_t(sym);
                continue;
            }
            if (sym == 16) {
                if (i == 0)
                    return false;
                value = lengths[i - 1];
                repeat = 3 + int(take(2));
            } else if (sym == 17) {
                repeat = 3 + int(take(3));
            } else {
                repeat = 11 + int(take(7));
            }
            if (i + repeat > total)
                return false;
            std::fill(lengths + i, lengths + i + repeat, value);
            i += repeat;
        }
        if (lengths[256] == 0)
            return false; // no end-of-block code
        return m_literals.build(lengths, literals) && m_distances.build(lengths + literals, distances);
    }

    // One block's symbols up to its end-of-block code, adding the bytes they stand for.
    bool symbols(size_t &produced)
    {
        static constexpr uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (;;) {
            // 56 bits: a length's code and extra bits and a distance's, 48 at most.
            refill();
            if (m_past > 8)
                return false; // well past the end
            const int sym = decode(m_literals);
            if (sym < 256) {
                if (sym < 0)
                    return false;
                ++produced;
                continue;
            }
            if (sym == 256)
                return position() <= m_bits;
            const int k = sym - 257;
            if (k >= 29)
                return false;
            produced += lengthBase[k] + take(lengthExtra[k]);
            const int d = decode(m_distances);
            if (d < 0 || d >= 30)
                return false;
            take(d < 4 ? 0 : d / 2 - 1);
        }
    }

    const uint8_t *m_data;
    const uint8_t *m_next, *m_end;
    size_t m_bits;
    uint64_t m_buf = 0;
    int m_count = 0;   // bits in m_buf
    size_t m_past = 0; // zero bytes taken in past the end
    Code m_literals, m_distances, m_lengths;
};

// Turns a complete raw deflate stream of n bytes in data, from libdeflate, into one that the
// next segment's stream may follow: its final block no longer final, then an empty stored
// block (as zlib's sync flush writes), which ends on a byte boundary. data must have room for
// 5 bytes more. Returns the new length, or 0 when the stream could not be read (see
// DeflateWalker).
size_t continuable(uint8_t *data, size_t n, size_t rawBytes)
{
    const std::optional<DeflateWalker::Final> f = DeflateWalker(data, n).walk(rawBytes);
    if (!f)
        return 0;
    data[f->header >> 3] &= uint8_t(~(1u << (f->header & 7)));
    // The bits after the final block's end are the next block's header: three zero bits
    // (not final, stored), then to the byte boundary, then LEN 0 and NLEN 0xffff.
    size_t at = n;
    if (f->end & 7)
        data[n - 1] &= uint8_t((1u << (f->end & 7)) - 1);
    if (size_t(8 * n - f->end) < 3)
        data[at++] = 0;
    data[at++] = 0;
    data[at++] = 0;
    data[at++] = 0xff;
    data[at++] = 0xff;
    return at;
}

// Filters rows [y0, y1) into out, which must hold (y1 - y0) * (rowBytes + 1) bytes.
class RowFilter {
public:
    // raw and prior: two rows' room, reused (resized to one row and a byte); scratch: room
    // for the trial filters, reused too.
    RowFilter(const QImage &image, const Layout &l, PngEncoder::Filter f, bool measure, std::vector<uint8_t> &raw,
              std::vector<uint8_t> &prior, std::vector<uint8_t> &scratch)
        : m_image(image), m_layout(l), m_filter(f), m_measure(measure), m_raw(raw), m_prior(prior), m_scratch(scratch)
    {
        m_raw.resize(l.rowBytes + 1);
        m_prior.resize(l.rowBytes + 1);
    }

    // Rows [y0, y1) of out, as filter() left them, with the unfiltered ones (flat rows under
    // `chosen`) given the filter of least absolute residues instead. Run-length matching
    // finds repeats one byte back only: a plain panel left unfiltered repeats every pixel,
    // three bytes back, and would go out as literals, where its residues are runs of zeros.
    void filterFlatRows(int y0, int y1, uint8_t *out)
    {
        const size_t n = m_layout.rowBytes, b = size_t(m_layout.bpp);
        std::vector<uint8_t> &raw = m_scratch;
        raw.resize(n);
        bool priorKnown = false; // m_prior holds row y - 1
        for (int y = y0; y < y1; ++y, out += n + 1) {
            if (out[0] != uint8_t(PngEncoder::Filter::none)) {
                priorKnown = false;
                continue;
            }
            if (!priorKnown) {
                if (y > 0)
                    rawRow(m_image, m_layout, y - 1, m_prior.data());
                else
                    std::fill(m_prior.begin(), m_prior.end(), uint8_t(0));
            }
            std::memcpy(raw.data(), out + 1, n);
            uint64_t cost[5] = {};
            addCosts(raw.data(), m_prior.data(), 0, n, b, cost);
            size_t best = 0;
            for (size_t k = 1; k < 5; ++k)
                if (cost[k] < cost[best])
                    best = k;
            out[0] = uint8_t(best);
            applyFilter(PngEncoder::Filter(best), raw.data(), m_prior.data(), n, m_layout.bpp, out + 1);
            std::memcpy(m_prior.data(), raw.data(), n);
            priorKnown = true;
        }
        m_next = -1; // m_prior no longer holds the row before y1
    }

    // The entropy of the busy segments' residues in the last filter(), in bits per byte (0 for none).
    double busyBitsPerByte() const { return m_samples == 0 ? 0 : m_bits / double(m_samples); }

    // Returns the bytes in busy segments (see filterRow).
    size_t filter(int y0, int y1, uint8_t *out)
    {
        size_t busy = 0;
        m_bits = 0;
        m_samples = 0;
        if (y0 > 0 && m_next != y0)
            rawRow(m_image, m_layout, y0 - 1, m_prior.data());
        else if (y0 == 0)
            std::fill(m_prior.begin(), m_prior.end(), uint8_t(0));
        for (int y = y0; y < y1; ++y, out += m_layout.rowBytes + 1) {
            rawRow(m_image, m_layout, y, m_raw.data());
            busy += filterRow(m_filter, m_raw.data(), m_prior.data(), m_layout, out, m_measure, m_scratch, m_bits,
                              m_samples);
            std::swap(m_raw, m_prior);
        }
        m_next = y1;
        return busy;
    }

private:
    const QImage &m_image;
    const Layout &m_layout;
    PngEncoder::Filter m_filter;
    bool m_measure;
    // The entropy of the busy segments' residues since the last filter(), and over how many bytes.
    double m_bits = 0;
    size_t m_samples = 0;
    std::vector<uint8_t> &m_raw, &m_prior;
    std::vector<uint8_t> &m_scratch; // a trial filter's residues (leastBits)
    int m_next = -1; // the row after the last one filtered; its prior is in m_prior
};

// An output buffer whose bytes are not cleared first: at deflate's worst-case bound a band's
// buffer is as large as its pixels, and clearing it would touch every page of it, where
// deflate writes only the compressed bytes, often a tenth of that.
class Output {
public:
    uint8_t *data() { return m_bytes.get(); }
    const uint8_t *data() const { return m_bytes.get(); }
    size_t capacity() const { return m_capacity; }
    size_t size() const { return m_size; }
    // Room for at least n bytes; the first `keep` bytes stay.
    void reserve(size_t n, size_t keep)
    {
        if (n <= m_capacity)
            return;
        std::unique_ptr<uint8_t[]> bigger = std::make_unique_for_overwrite<uint8_t[]>(n);
        if (keep > 0)
            std::memcpy(bigger.get(), m_bytes.get(), keep);
        m_bytes = std::move(bigger);
        m_capacity = n;
    }
    void setSize(size_t n) { m_size = std::min(n, m_capacity); }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_capacity = 0, m_size = 0;
};

struct FreeCompressor {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// zlib's state, kept open between bands and images: opening one allocates and clears about
// 300 KB, a tenth of a small window's encode.
struct ZlibStream {
    z_stream zs{};
    bool open = false;
    ZlibStream() = default;
    ZlibStream(const ZlibStream &) = delete;
    ZlibStream &operator=(const ZlibStream &) = delete;
    ~ZlibStream()
    {
        if (open)
            deflateEnd(&zs);
    }
};

// What one band is deflated in and into. Kept between the bands and the images encoded, so
// an export allocates none of it once a picture of its size was encoded: buffers that are
// made anew come from fresh pages, each one faulted in as it is first written.
struct BandBuffers {
    ZlibStream zlib; // zlib keeps its address: the state points back to it
    Output data; // the deflate bytes of the band's rows (band 0: with the zlib header)
    // The filtered rows not yet compressed (see deflateBand): not cleared first either, so
    // that only the part rows are filtered into is ever faulted in.
    Output pending;
    std::vector<uint8_t> dict, raw, prior, scratch;
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor; // made for compressorLevel
    int compressorLevel = 0;
};

// The buffers not in use by an encode; one encode takes as many as it has bands.
class BufferPool {
public:
    // Buffers with a deflate state first.
    std::unique_ptr<BandBuffers> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<BandBuffers>();
        auto it = std::find_if(m_free.rbegin(), m_free.rend(),
                               [](const std::unique_ptr<BandBuffers> &f) { return f->zlib.open || f->compressor; });
        std::unique_ptr<BandBuffers> b = std::move(it == m_free.rend() ? m_free.back() : *it);
        m_free.erase(it == m_free.rend() ? m_free.end() - 1 : std::next(it).base());
        return b;
    }
    void give(std::unique_ptr<BandBuffers> b)
    {
        std::lock_guard lock(m_mutex);
        // The deflate states (zlib's about 260 KB, libdeflate's a megabyte or more) are kept
        // for the bands a window-sized capture uses, not for every band of a large one: they
        // would stay resident while the program waits in the tray.
        size_t withStates = 0;
        for (const std::unique_ptr<BandBuffers> &f : m_free)
            withStates += f->zlib.open || f->compressor;
        if (withStates >= keptStates) {
            if (b->zlib.open) {
                deflateEnd(&b->zlib.zs);
                b->zlib.zs = z_stream{};
                b->zlib.open = false;
            }
            b->compressor.reset();
            b->compressorLevel = 0;
        }
        m_free.push_back(std::move(b));
    }
    void clear()
    {
        std::vector<std::unique_ptr<BandBuffers>> gone;
        std::lock_guard lock(m_mutex);
        gone.swap(m_free);
    }
    size_t bytes()
    {
        std::lock_guard lock(m_mutex);
        size_t n = 0;
        for (const std::unique_ptr<BandBuffers> &b : m_free)
            n += b->data.capacity() + b->pending.capacity() + b->dict.capacity() + b->raw.capacity() +
                 b->prior.capacity() + b->scratch.capacity();
        return n;
    }

private:
    static constexpr size_t keptStates = 2;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<BandBuffers>> m_free;
};

BufferPool &bandBufferPool()
{
    static BufferPool pool;
    return pool;
}

struct Band {
    int y0 = 0, y1 = 0;
    bool first = false, last = false;
    std::unique_ptr<BandBuffers> buffers = bandBufferPool().take();
    Output &data = buffers->data;
    Band() = default;
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;
    ~Band() { bandBufferPool().give(std::move(buffers)); }
    uLong adler = 1;
    uLong crc = 0; // of "IDAT" and data, as the chunk's CRC needs
    size_t rawLength = 0;
    bool ok = false;
};

uint8_t zlibFlags(int level)
{
    const int flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    int flg = flevel << 6;
    flg += 31 - ((0x78 * 256 + flg) % 31);
    return uint8_t(flg);
}

// Deflate of n bytes at in (none for a flush alone) with zlib, appending to data at out and
// growing it as needed.
bool zlibDeflate(z_stream &zs, const uint8_t *in, size_t n, int flush, Output &data, size_t &out)
{
    zs.next_in = const_cast<Bytef *>(in);
    zs.avail_in = uInt(n);
    for (;;) {
        if (data.capacity() - out < 1024)
            data.reserve(data.capacity() * 2 + 1024, out);
        zs.next_out = data.data() + out;
        zs.avail_out = uInt(data.capacity() - out);
        const int rc = deflate(&zs, flush);
        out = size_t(zs.next_out - data.data());
        if (rc == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0))
            return true;
    }
}

// zlib's level and strategy for what follows; switching ends the current deflate block.
bool zlibParams(z_stream &zs, int level, int strategy, Output &data, size_t &out)
{
    for (int attempt = 0; attempt <= 8; ++attempt) {
        if (data.capacity() - out < (size_t(1) << 18))
            data.reserve(data.capacity() * 2 + (size_t(1) << 18), out);
        zs.next_in = nullptr;
        zs.avail_in = 0;
        zs.next_out = data.data() + out;
        zs.avail_out = uInt(data.capacity() - out);
        const int rc = deflateParams(&zs, level, strategy);
        out = size_t(zs.next_out - data.data());
        if (rc == Z_OK)
            return true;
        if (rc != Z_BUF_ERROR)
            return false;
    }
    return false;
}

libdeflate_compressor *compressorFor(BandBuffers &kept, int level)
{
    if (!kept.compressor || kept.compressorLevel != level) {
        kept.compressor.reset(libdeflate_alloc_compressor(level));
        kept.compressorLevel = level;
    }
    return kept.compressor.get();
}

// Rows are filtered, told apart and handed to zlib in chunks of about this many bytes, small
// enough to stay in the core's cache between filtering and deflate, and to switch the
// strategy close to where a photograph begins or ends.
constexpr size_t chunkBytes = size_t(64) << 10;
// Chunks that go to libdeflate are gathered up to this many bytes per call: it cannot look
// back into the bytes of its previous call, and each call clears its tables first.
constexpr size_t segmentBytes = size_t(1) << 20;

// Bits per byte of residues below which a photographic chunk counts as smooth (see deflateBand).
constexpr double smoothBits = 3.9;

// One band's stream. Its rows are filtered in chunks; a chunk of mostly flat rows (panels,
// text) goes to libdeflate at libdeflateLevel, a chunk of smooth photographic rows to
// libdeflate at photoLibdeflateLevel; where that level is 0, and for noisy photographic rows,
// zlib deflates the chunk at `level` (run-length matching on photographic rows when the
// strategy is automatic). Consecutive libdeflate chunks of one level are compressed in one
// call, as a complete stream made continuable (see continuable()); zlib starts again after
// one, primed with the bytes before it.
void deflateBand(const QImage &image, const Layout &l, const PngEncoder::Options &o, Band &band)
{
    const size_t stride = l.rowBytes + 1;
    const bool automatic = o.strategy == PngEncoder::automaticStrategy;
    BandBuffers &kept = *band.buffers;
    RowFilter rows(image, l, o.filter, automatic || o.libdeflateLevel != o.photoLibdeflateLevel, kept.raw, kept.prior,
                   kept.scratch);

    band.rawLength = size_t(band.y1 - band.y0) * stride;
    size_t out = 0;
    band.data.reserve(compressBound(uLong(band.rawLength)) + 64, 0);
    if (band.first) {
        band.data.data()[0] = 0x78;
        band.data.data()[1] = zlibFlags(o.level);
        out = 2;
    }

    z_stream &zs = kept.zlib.zs;
    bool zlibOpen = false;      // zs set up for this band
    bool zlibFresh = true;      // the next zlib chunk starts a new stream
    bool zlibUnflushed = false; // zlib holds a block not yet ended on a byte boundary
    int strategy = automatic ? Z_DEFAULT_STRATEGY : o.strategy;
    // What primes a new zlib stream: the bytes just before it, up to 32 KB. After libdeflate's
    // bytes they are the end of those; at the start of a band after the first, the rows
    // before the band, made only when a zlib stream starts there.
    std::vector<uint8_t> &dict = kept.dict;
    dict.clear();
    bool dictKnown = band.first;

    // pending: the filtered chunks not yet compressed, gathered for one libdeflate call at
    // pendingLevel; each new chunk is filtered onto its end.
    const int chunkRows = std::max(1, int(chunkBytes / stride));
    const size_t chunkSize = size_t(chunkRows) * stride;
    Output &pending = kept.pending;
    pending.reserve(std::max(segmentBytes, chunkSize) + chunkSize, 0);
    size_t pendingBytes = 0;
    int pendingLevel = 0;
    uLong adler = adler32(0, nullptr, 0);
    bool ok = true;

    // Compresses pending[0, pendingBytes) with libdeflate; false when deflate fails.
    const auto compressPending = [&](bool endsStream) {
        if (pendingBytes == 0)
            return true;
        if (zlibUnflushed) {
            if (!zlibDeflate(zs, nullptr, 0, Z_SYNC_FLUSH, band.data, out))
                return false;
            zlibUnflushed = false;
        }
        libdeflate_compressor *c = compressorFor(kept, pendingLevel);
        if (!c)
            return false;
        const size_t bound = libdeflate_deflate_compress_bound(c, pendingBytes) + 8;
        if (band.data.capacity() - out < bound)
            band.data.reserve(std::max(out + bound, band.data.capacity() * 2), out);
        const size_t m = libdeflate_deflate_compress(c, pending.data(), pendingBytes, band.data.data() + out,
                                                     band.data.capacity() - out - 8);
        const size_t used = m == 0 ? 0 : endsStream ? m : continuable(band.data.data() + out, m, pendingBytes);
        if (used == 0)
            return false;
        out += used;
        const size_t tail = std::min(pendingBytes, windowSize);
        dict.assign(pending.data() + pendingBytes - tail, pending.data() + pendingBytes);
        dictKnown = true;
        zlibFresh = true;
        pendingBytes = 0;
        return true;
    };

    for (int y = band.y0, y1 = 0; ok && y < band.y1; y = y1) {
        y1 = std::min(band.y1, y + chunkRows);
        const size_t n = size_t(y1 - y) * stride;
        uint8_t *chunk = pending.data() + pendingBytes;
        const size_t busy = rows.filter(y, y1, chunk);
        const bool photo = busy * 4 >= n;
        // A smooth photograph (a sky, skin, a soft background) leaves residues of a few values
        // in recurring patterns, which matching finds; noise (a dim or grainy picture) leaves
        // none, and run-length coding is as small there and several times faster. Told apart
        // by the residues' entropy per byte in the busy segments: 2.7-3.6 bits in the
        // photograph in bench/canvas, over 4.3 in the noisy drawn one.
        const bool smooth = o.filter != PngEncoder::Filter::chosen || rows.busyBitsPerByte() < smoothBits;
        const int fastLevel = !photo ? o.libdeflateLevel : smooth ? o.photoLibdeflateLevel : 0;
        if (photo && fastLevel == 0 && automatic && o.filter == PngEncoder::Filter::chosen)
            rows.filterFlatRows(y, y1, chunk);
        adler = adler32Of(adler, chunk, n);
        const bool endsBand = y1 == band.y1;

        if (fastLevel > 0) {
            if (pendingBytes > 0 && pendingLevel != fastLevel) {
                ok = compressPending(false);
                if (!ok)
                    break;
                std::memmove(pending.data(), chunk, n);
            }
            pendingLevel = fastLevel;
            pendingBytes += n;
            if (endsBand || pendingBytes >= segmentBytes)
                ok = compressPending(endsBand && band.last);
            continue;
        }

        ok = compressPending(false);
        if (!ok)
            break;
        // The chunk's bytes stay where they were filtered until the next chunk.
        if (!zlibOpen || zlibFresh) {
            if (!kept.zlib.open) {
                if (deflateInit2(&zs, o.level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
                    ok = false;
                    break;
                }
                kept.zlib.open = true;
            } else if (deflateReset(&zs) != Z_OK || deflateParams(&zs, o.level, strategy) != Z_OK) {
                ok = false;
                break;
            }
            zlibOpen = true;
            // At the default level 3, zlib stops at the first match of 32 bytes along up to 32
            // earlier places. Screenshots repeat whole rows and whole runs of text, so matching
            // on to the longest (258) along 8 places gives 4 % smaller files at the same speed
            // (bench/canvas).
            if (o.level == 3)
                deflateTune(&zs, 4, 6, 258, 8);
            if (!dictKnown) {
                // Prime with the filtered bytes just before this band, as one stream would have.
                const int dictRows = int((windowSize + stride - 1) / stride);
                const int yd = std::max(0, band.y0 - dictRows);
                dict.resize(size_t(band.y0 - yd) * stride);
                rows.filter(yd, band.y0, dict.data());
                dictKnown = true;
            }
            const size_t use = std::min(dict.size(), windowSize);
            if (use > 0)
                deflateSetDictionary(&zs, dict.data() + dict.size() - use, uInt(use));
            zlibFresh = false;
        }
        if (automatic) {
            // Photographic rows compress better and several times faster with runs alone
            // than with string matching, which finds only short, costly matches in noise;
            // the rest (panels, text) needs the matching.
            const int wanted = photo ? Z_RLE : Z_DEFAULT_STRATEGY;
            if (wanted != strategy) {
                ok = zlibParams(zs, o.level, wanted, band.data, out);
                strategy = wanted;
                if (!ok)
                    break;
            }
        }
        const int flush = !endsBand ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
        ok = zlibDeflate(zs, chunk, n, flush, band.data, out);
        zlibUnflushed = !endsBand;
    }
    band.data.setSize(out);
    band.adler = adler;
    band.crc = crc32(crc32(0, reinterpret_cast<const Bytef *>("IDAT"), 4), band.data.data(), uInt(out));
    band.ok = ok;
}

void putBE32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void putChunk(QByteArray &out, const char type[4], const uint8_t *data, size_t n)
{
    putBE32(out, quint32(n));
    const qsizetype crcFrom = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char *>(data), qsizetype(n));
    putBE32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + crcFrom), uInt(n + 4))));
}

int chooseBands(const Layout &l, const PngEncoder::Options &o)
{
    const size_t raw = size_t(l.height) * (l.rowBytes + 1);
    int bands = o.bands;
    if (bands <= 0) {
        // About 256 KB of pixels per band at least: below that a thread costs more than it
        // saves (a window of 500x500 pixels already takes a millisecond on one core).
        // The CPUs this process may run on: affinity (taskset, cgroups) included.
        const int cores = std::max(1, QThread::idealThreadCount());
        bands = int(std::clamp<size_t>(raw >> 18, 1, size_t(std::min(cores, 8))));
    }
    bands = std::max<int>(bands, int((raw + maxBandBytes - 1) / maxBandBytes));
    return std::clamp(bands, 1, std::max(1, l.height));
}

} // namespace

PngEncoder::Options PngEncoder::defaultOptions()
{
    return Options{};
}

std::optional<QByteArray> PngEncoder::encode(const QImage &input, const Options &options)
{
    if (input.isNull() || input.width() <= 0 || input.height() <= 0)
        return std::nullopt;
    if (options.level < 0 || options.level > 9 || options.libdeflateLevel < 0 || options.libdeflateLevel > 12 ||
        options.photoLibdeflateLevel < PngEncoder::automaticLevel || options.photoLibdeflateLevel > 12)
        return std::nullopt;

    QImage image = input;
    Layout l;
    switch (image.format()) {
    case QImage::Format_RGB32:
        l.source = Source::rgb32;
        break;
    case QImage::Format_ARGB32:
        l.source = Source::argb32;
        break;
    case QImage::Format_ARGB32_Premultiplied:
        l.source = Source::argb32Premultiplied;
        break;
    case QImage::Format_RGB888:
        l.source = Source::rgb888;
        break;
    case QImage::Format_RGBA8888:
        l.source = Source::rgba8888;
        break;
    default:
        if (image.hasAlphaChannel()) {
            image = image.convertToFormat(QImage::Format_RGBA8888);
            l.source = Source::rgba8888;
        } else {
            image = image.convertToFormat(QImage::Format_RGB888);
            l.source = Source::rgb888;
        }
        if (image.isNull())
            return std::nullopt;
    }
    const bool alpha =
        l.source == Source::argb32 || l.source == Source::argb32Premultiplied || l.source == Source::rgba8888;
    l.width = image.width();
    l.height = image.height();
    l.bpp = alpha ? 4 : 3;
    l.rowBytes = size_t(l.width) * size_t(l.bpp);

    Options o = options;
    if (o.photoLibdeflateLevel == automaticLevel)
        o.photoLibdeflateLevel = size_t(l.height) * (l.rowBytes + 1) <= (size_t(8) << 20) ? 6 : 4;

    const int count = chooseBands(l, o);
    std::vector<Band> bands(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Band &b = bands[size_t(i)];
        b.y0 = int(int64_t(l.height) * i / count);
        b.y1 = int(int64_t(l.height) * (i + 1) / count);
        b.first = i == 0;
        b.last = i == count - 1;
    }
    {
        std::vector<std::thread> workers;
        workers.reserve(size_t(count - 1));
        for (int i = 1; i < count; ++i)
            workers.emplace_back(deflateBand, std::cref(image), std::cref(l), std::cref(o),
                                 std::ref(bands[size_t(i)]));
        deflateBand(image, l, o, bands[0]);
        for (std::thread &t : workers)
            t.join();
    }

    uLong adler = bands[0].adler;
    size_t total = 8 + 25 + 12;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (!bands[i].ok)
            return std::nullopt;
        if (i > 0)
            adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].rawLength));
        total += bands[i].data.size() + 12 + 4;
    }

    QByteArray png;
    png.reserve(qsizetype(total));
    png.append("\x89PNG\r\n\x1a\n", 8);
    uint8_t ihdr[13];
    qToBigEndian(quint32(l.width), ihdr);
    qToBigEndian(quint32(l.height), ihdr + 4);
    ihdr[8] = 8;             // bits per sample
    ihdr[9] = alpha ? 6 : 2; // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    putChunk(png, "IHDR", ihdr, sizeof ihdr);
    uint8_t trailer[4];
    qToBigEndian(quint32(adler), trailer);
    // The band CRCs were computed by the workers; the last chunk also carries the adler32.
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band &b = bands[i];
        const bool last = i + 1 == bands.size();
        putBE32(png, quint32(b.data.size() + (last ? sizeof trailer : 0)));
        png.append("IDAT", 4);
        png.append(reinterpret_cast<const char *>(b.data.data()), qsizetype(b.data.size()));
        uLong crc = b.crc;
        if (last) {
            png.append(reinterpret_cast<const char *>(trailer), sizeof trailer);
            crc = crc32_combine(crc, crc32(0, trailer, sizeof trailer), sizeof trailer);
        }
        putBE32(png, quint32(crc));
    }
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

void PngEncoder::releaseKeptBuffers()
{
    bandBufferPool().clear();
}

size_t PngEncoder::keptBufferBytes()
{
    return bandBufferPool().bytes();
}
