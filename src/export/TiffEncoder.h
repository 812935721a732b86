// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clipboard's TIFF writer. Works on whole pixels of a QImage (device pixels).

#include <QByteArray>
#include <QImage>

#include <optional>

namespace TiffEncoder {

// The image as a little-endian baseline TIFF: 8-bit RGB, or RGBA with unassociated alpha
// when the image has an alpha channel; strips of about 256 KB of pixels, each compressed
// with Deflate after the horizontal predictor. The pixels are converted one strip at a time
// through a buffer of that size, so a large image costs no copy of itself (the writer Qt
// ships converts 16 MB at a time, which a worker thread's heap then keeps). Absent for a
// null image or when deflate fails.
std::optional<QByteArray> encode(const QImage &image);

} // namespace TiffEncoder
