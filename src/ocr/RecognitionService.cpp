// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognitionService.h"

#include "ocr/OcrEngine.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Keeps at most one TextRecognizer behind a mutex and drops it after an idle spell. A reading
// holds the lock throughout: it fetches the wanted options, replaces a recogniser started with
// different ones, and reads. It then queues a restart of the single-shot timer, whose timeout runs
// release() under the same lock.
void returnFreeHeapToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

bool sameOptions(const TextRecognizer::Options &a, const TextRecognizer::Options &b)
{
    return a.languages == b.languages && a.dataDir == b.dataDir && a.threads == b.threads &&
           a.ownLayout == b.ownLayout && a.prepare.scale == b.prepare.scale &&
           a.prepare.binarise == b.prepare.binarise && a.prepare.maxPixels == b.prepare.maxPixels;
}

} // namespace

RecognitionService::RecognitionService(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options))
{
    idle_.setSingleShot(true);
    idle_.setInterval(options_.idleRelease);
    connect(&idle_, &QTimer::timeout, this, &RecognitionService::release);
}

RecognitionService::~RecognitionService()
{
    const std::lock_guard lock(mutex_);
    recognizer_.reset();
}

Recognition RecognitionService::recognize(const QImage &image, const std::atomic_bool *cancel)
{
    Recognition result;
    {
        const std::lock_guard lock(mutex_);
        const TextRecognizer::Options wanted = options_.current ? options_.current() : options_.recognizer;
        // The old recogniser goes before the new one is made, so two sets of engines are never
        // held together.
        if (recognizer_ && !sameOptions(wanted, current_))
            recognizer_.reset();
        if (!recognizer_) {
            current_ = wanted;
            recognizer_ = std::make_unique<TextRecognizer>(wanted);
        }
        result = recognizer_->recognize(image, cancel);
    }
    // Failed and cancelled readings restart the idle time too.
    touch();
    return result;
}

void RecognitionService::touch()
{
    // The timer belongs to the service's thread; a reading on a worker restarts it there.
    QMetaObject::invokeMethod(this, [this] { idle_.start(); }, Qt::QueuedConnection);
}

void RecognitionService::release()
{
    {
        const std::lock_guard lock(mutex_);
        // Already released by an earlier call: released() is not emitted again.
        if (!recognizer_)
            return;
        recognizer_.reset();
        // Tesseract keeps the dictionaries of ended engines for the next one to start.
        if (OcrModule::isLoaded())
            OcrModule::api()->clearCache();
        returnFreeHeapToSystem();
    }
    // Emitted after the lock's scope ends: a directly connected slot calling holdsEngines() would
    // otherwise deadlock on the non-recursive mutex.
    emit released();
}

bool RecognitionService::holdsEngines() const
{
    const std::lock_guard lock(mutex_);
    return recognizer_ != nullptr;
}
