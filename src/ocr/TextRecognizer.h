// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"
#include "ocr/RecognitionImage.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>

// Reads the text (Tesseract) and the codes (ZXing) of one image at a time, through the
// recognition module (ocr/OcrEngine.h), which is loaded at the first reading. Engines start
// on first use and are kept for the next image. Not safe to call from two threads at once;
// `cancel` may be set from any thread and stops the reading within one word. Without the
// module every reading says so (Recognition::Status::unavailable).
class TextRecognizer {
public:
    struct Options {
        QStringList languages;  // Tesseract's names, in the order tried
        QString dataDir;        // the folder with the *.traineddata files
        int threads = 0;        // 0: as many as this process may run on, at most 4
        PrepareOptions prepare; // how the image is prepared
        // Each block read as one block of lines (our own cuts found the columns), or with
        // Tesseract's page layout inside each block.
        bool ownLayout = true;
    };
    // Larger images are refused: the prepared copy and Tesseract's own would not fit.
    static constexpr qint64 kMaxSourcePixels = 40'000'000;

    explicit TextRecognizer(Options options);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    Recognition recognize(const QImage &image, const std::atomic_bool *cancel = nullptr);

    // The languages of the options that have data installed.
    const QStringList &languages() const { return installed_; }

private:
    Options options_;
    QStringList installed_;
    void *engine_ = nullptr; // the module's, made at the first reading
};

// Tidies Tesseract's text: no spaces at line ends, at most one empty line between
// paragraphs (none at all without keepEmptyLines), none at either end.
QString tidyRecognizedText(const QString &text, bool keepEmptyLines = true);
