// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Inside the recognition module only (see ocr/OcrEngine.h); the program reaches these
// through the module's table.

#include "ocr/OcrEngine.h"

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
class TesseractEngine {
public:
    // options.languages have data installed; options.threads is at least 1.
    explicit TesseractEngine(TextRecognizer::Options options);
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine &) = delete;
    TesseractEngine &operator=(const TesseractEngine &) = delete;

    Recognition recognize(const QImage &image, const std::atomic_bool *cancel);

private:
    bool startEngines(size_t count, QString *error);

    TextRecognizer::Options options_;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines_;
};

// Every barcode and QR code ZXing finds in the image (see ocr/CodeReader.h). Where
// `unreadable` is given it gets the boxes of QR codes that are there but could not be
// decoded (stained, cut off, too blurred), found by their finder patterns.
QList<RecognizedCode> readCodesWithZXing(const QImage &image, QList<QRect> *unreadable = nullptr);
// The first QR code ZXing finds (see OcrEngineApi::readQrCode).
std::optional<QString> readQrWithZXing(const QImage &image, bool thorough);
