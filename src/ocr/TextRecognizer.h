// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"
#include "ocr/RecognitionImage.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

// Reads the text (Tesseract) and the codes (ZXing) of one image at a time. The image is
// prepared (RecognitionImage.h) and cut into blocks of text (InkLayout.h), and the blocks
// are read in parallel, one Tesseract engine per thread. Engines start on first use and are
// kept for the next image. Not safe to call from two threads at once; `cancel` may be set
// from any thread and stops the reading within one word.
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
    bool startEngines(size_t count, QString *error);

    Options options_;
    QStringList installed_;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines_;
};

// Tidies Tesseract's text: no spaces at line ends, at most one empty line between
// paragraphs (none at all without keepEmptyLines), none at either end.
QString tidyRecognizedText(const QString &text, bool keepEmptyLines = true);
