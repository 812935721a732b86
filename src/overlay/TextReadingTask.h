// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"

#include <QFuture>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>

class Preferences;
class QObject;
class RecognitionService;

// One reading of the text and codes of a picture's pixels, off the main thread. The result
// comes back on the main thread to `done`, unless the reading was cancelled or `context` is
// gone by then. A failed reading is one log line ("read text: " and why) before the result.
class TextReadingTask {
public:
    using Done = std::function<void(const Recognition &)>;

    // recognition: the program's recogniser, whose engines stay ready between readings; none:
    // this reading starts engines of its own, with the languages of `prefs` (which outlives
    // the reading).
    static std::shared_ptr<TextReadingTask> start(QImage pixels, Preferences &prefs,
                                                  RecognitionService *recognition, QObject *context, Done done);

    // Asks the reading to stop and waits for its thread (Tesseract stops within a word);
    // `done` is not called afterwards.
    void cancelAndWait();

private:
    std::atomic_bool cancel_{false};
    QFuture<void> finished_;
};
