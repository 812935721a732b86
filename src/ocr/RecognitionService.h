// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"
#include "ocr/TextRecognizer.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// The recogniser the running program keeps between readings: its engines start with the
// first reading and stay ready for the next one, and once it has gone unused for
// `idleRelease` the engines, Tesseract's cached dictionaries and the heap's free pages are
// given back, so the resident size returns to what it was before the first reading.
//
// recognize() may be called from any thread (one reading at a time; a second caller waits);
// the idle timer runs in the thread the service lives in, which needs an event loop.
class RecognitionService : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Asked before every reading, so a change of the languages takes effect at once.
        std::function<TextRecognizer::Options()> current;
        // Used when `current` is not set.
        TextRecognizer::Options recognizer;
        std::chrono::milliseconds idleRelease{60'000};
    };

    explicit RecognitionService(Options options, QObject *parent = nullptr);
    ~RecognitionService() override;

    Recognition recognize(const QImage &image, const std::atomic_bool *cancel = nullptr);

    // Gives the engines back now (the idle timer calls it). Waits for a reading in progress.
    void release();
    // Whether engines are held (between a reading and the release).
    bool holdsEngines() const;

signals:
    // After each release, for the log.
    void released();

private:
    void touch();

    Options options_;
    mutable std::mutex mutex_;
    std::unique_ptr<TextRecognizer> recognizer_;
    TextRecognizer::Options current_;
    QTimer idle_;
};

// Returns the free memory of every heap arena to the system (glibc's malloc_trim), after
// the engines' tens of megabytes of small allocations are freed.
void returnFreeHeapToSystem();
