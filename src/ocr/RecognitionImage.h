// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/InkLayout.h"

#include <QImage>

// Preparing a screenshot for text recognition. Every value is in image pixels (y down).
//
// Screen text is small (11–16 px) and sits on backgrounds of every colour and shape: panels,
// bars, banners, buttons. Tesseract reads best when text is dark on white and its letters are
// about twice the size of small screen text, so the image is turned grey, every background is
// found and whitened with the ink on it made dark, and the blocks are scaled up by a factor
// chosen from the measured height of its letters.
struct PrepareOptions {
    // 0 chooses the factor from the letters' height; any other value is used as given.
    double scale = 0;
    // Whiten the backgrounds (see above); otherwise the grey is read as it is.
    bool normalisePolarity = true;
    // Threshold to black and white here (Otsu) instead of leaving it to Tesseract.
    bool binarise = false;
    // Largest prepared image; the factor shrinks to stay below it.
    qint64 maxPixels = 80'000'000;
};

struct PreparedImage {
    // Format_Grayscale8 at the source's size times `shrink`: dark ink on white, every
    // background whitened.
    QImage grey;
    // Format_Grayscale8 at the size of `grey`: each pixel's kind of background (see
    // TextBand::group); null when the backgrounds were left alone.
    QImage groups;
    // Below 1 when the source's letters were taller than kLargestLetterHeight: grey is the
    // source made smaller by it, to letters of kShrunkLetterHeight.
    double shrink = 1;
    double scale = 1;     // the factor each block is enlarged by for reading
    int letterHeight = 0; // typical letter height in grey, pixels (0: no ink found)
    bool inverted = false; // some region was light on dark
};

PreparedImage prepareForRecognition(const QImage &source, const PrepareOptions &options = {});

// One block as Tesseract gets it: its rectangle of the prepared image, the ink of other
// kinds of background in it whitened, enlarged by the prepared scale.
QImage blockForReading(const PreparedImage &prepared, const TextBand &block);

// The factor for a letter height measured in source pixels: letters of about
// kTargetLetterHeight prepared pixels, never smaller than the source, at most 4×, in
// steps of a half.
double scaleForLetterHeight(int letterHeight);
inline constexpr int kTargetLetterHeight = 16;
inline constexpr int kLargestLetterHeight = 30;
inline constexpr int kShrunkLetterHeight = 24;
