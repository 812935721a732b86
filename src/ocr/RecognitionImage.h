#pragma once

#include <QImage>

// Preparing a screenshot for text recognition. Every value is in image pixels (y down).
//
// Screen text is small (11–16 px) and often light on dark. Tesseract reads best when text
// is dark on light and its letters are about twice the size of small screen text, so the
// image is turned grey, light-on-dark regions are inverted, and the whole is scaled up by a
// factor chosen from the measured height of its letters.
struct PrepareOptions {
    // 0 chooses the factor from the letters' height; any other value is used as given.
    double scale = 0;
    // Invert the regions whose background is dark.
    bool normalisePolarity = true;
    // Threshold to black and white here (Otsu) instead of leaving it to Tesseract.
    bool binarise = false;
    // Largest prepared image; the factor shrinks to stay below it.
    qint64 maxPixels = 80'000'000;
};

struct PreparedImage {
    QImage grey;          // Format_Grayscale8, dark text on a light background
    double scale = 1;     // prepared pixels per source pixel
    int letterHeight = 0; // typical letter height in the source, pixels (0: no ink found)
    bool inverted = false; // some region was light on dark
};

PreparedImage prepareForRecognition(const QImage &source, const PrepareOptions &options = {});

// The factor for a letter height measured in source pixels: letters of about
// kTargetLetterHeight prepared pixels, never smaller than the source, at most 4×, in
// steps of a half.
double scaleForLetterHeight(int letterHeight);
inline constexpr int kTargetLetterHeight = 16;
