// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <vector>

// Where the ink lies in a grey image of dark text on a light background. Pixels, y down.

// Otsu's threshold of an 8-bit grey image: the grey level that best separates ink from
// background (pixels at or below it are ink when the text is dark).
int otsuThreshold(const QImage &grey);

// The ink mask: one byte per pixel, 1 where the grey is at or below Otsu's threshold.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> ink;

    static InkMask of(const QImage &grey);
    bool at(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// The connected pieces of ink (8-neighbourhood). With `labels`, each pixel's piece index
// (-1 for no ink) is written there too.
struct InkPiece {
    QRect box;
    qint64 pixels = 0;
};
std::vector<InkPiece> inkPieces(const InkMask &mask, std::vector<int> *labels = nullptr);

// The typical height of a letter: a high percentile of the heights of the ink's connected
// pieces, leaving out specks, tone marks and long rules. 0 when there is no ink.
int typicalLetterHeight(const InkMask &mask);

// No kind of background: see TextBand::group.
inline constexpr unsigned char kNoGroup = 255;

// A part of the image that can be read on its own. paragraphBefore says the gap in front
// of it is a paragraph break (a wide empty band, or it stands beside the previous block).
struct TextBand {
    QRect rect;
    bool paragraphBefore = false;
    // The kind of background its text stands on (RecognitionImage.h); the ink of other kinds
    // inside rect belongs to other blocks. kNoGroup: all the ink in rect.
    unsigned char group = kNoGroup;
    bool operator==(const TextBand &) const = default;
};

// Cuts the ink into blocks of text. The ink on each kind of background (`groups`, one byte
// per pixel of the mask, as PreparedImage::groups; none: all ink together) is cut apart
// from the rest, so a panel's text is never read with the page's, whatever the panel's
// outline. Each part is cut recursively (an "XY cut"): along empty columns wider than three
// letters (columns, a sidebar) unless the lines on both sides stand row by row as in a table
// or a form, and along empty rows taller than one and a half letters (paragraphs, items of a
// list), until no such gap is left. Blocks come in reading order: left column before right,
// top before bottom. Each keeps a margin of white around its ink, never reaching into a
// neighbour of its kind. An image without ink gives no block.
QList<TextBand> layoutBlocks(const InkMask &mask, int letterHeight, const QImage &groups = {});
