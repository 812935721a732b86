// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fast PNG writer for captures. Works on whole pixels of a QImage (device pixels).

#include <QByteArray>
#include <QImage>

#include <optional>

namespace PngEncoder {

// The row filter applied before deflate, as defined by PNG. `adaptive` picks, per row, the
// filter whose output has the smallest sum of absolute byte values (as libpng does).
// `chosen` leaves rows unfiltered where they are mostly flat runs (panels, background, text
// on a plain ground), where deflate finds long repeats, and gives rows with photographic or
// noisy segments in them the filter whose residues have the least entropy.
enum class Filter { none = 0, sub = 1, up = 2, average = 3, paeth = 4, adaptive = 5, chosen = 6 };

// Deflate strategy: `automatic` uses run-length matching for bands whose rows are mostly
// photographic (faster and smaller there) and the default matcher elsewhere.
inline constexpr int automaticStrategy = -1;

// libdeflate's level for smooth photographs chosen by the image's size: 6 up to 8 MB of rows
// (a window, a 1920x1080 screen), 4 above, where level 6 would cost a 4K screen's export
// more time than its smaller file saves on the clipboard (bench/canvas, bench/latency).
inline constexpr int automaticLevel = -1;

struct Options {
    Filter filter = Filter::chosen;
    int level = 3;                    // zlib level 1-9
    int strategy = automaticStrategy; // or a zlib strategy: Z_DEFAULT_STRATEGY, Z_RLE...
    // libdeflate's level (1-12) for rows that are mostly flat, and for smooth photographic
    // rows (automaticLevel: by the image's size); 0 leaves them to zlib at `level` with
    // `strategy`. Under `chosen` noisy photographic rows go to zlib; with another filter
    // every photographic row goes by photoLibdeflateLevel.
    int libdeflateLevel = 0;
    int photoLibdeflateLevel = automaticLevel;
    // Row bands deflated in parallel; 0 chooses from the image size and the cores.
    int bands = 0;
};

// The defaults, chosen by measurement on screenshots: see bench/canvas.
Options defaultOptions();

// The image as PNG: colour type 2 (RGB) when the image has no alpha channel, else 6 (RGBA,
// not premultiplied). The bands, and within a band the runs of rows that go to libdeflate,
// are separate deflate streams, each ending on a byte boundary in a block that is not final
// (but the very last), so that joined they are one zlib stream any decoder reads as one
// image; zlib's are primed with the 32 KB before them.
// Absent for a null image or when deflate fails.
std::optional<QByteArray> encode(const QImage &image, const Options &options = defaultOptions());

// The band buffers are kept between encodes, so the next one allocates nothing; they hold the
// pages the last picture's compressed bytes were written to. This gives them back, for when
// no encode follows soon (the program idles in the tray). Not while an encode runs.
void releaseKeptBuffers();
// The bytes the kept buffers hold now.
size_t keptBufferBytes();

} // namespace PngEncoder
