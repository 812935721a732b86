// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextRecognizer.h"

#include "ocr/CodeReader.h"
#include "ocr/OcrEngine.h"
#include "ocr/OcrLanguages.h"

#include <QThread>

#include <algorithm>

namespace {

// Checks an image, hands it to the recognition module through its function table, and completes
// the result with what is known about languages. The constructor settles the installed languages
// and the thread count; the first reading that passes the checks creates the engine, an opaque
// handle that only the module's own destroy() may free.
Recognition failed(Recognition::Status status, const QString &detail)
{
    Recognition r;
    r.status = status;
    r.detail = detail;
    return r;
}

} // namespace

TextRecognizer::TextRecognizer(Options options) : options_(std::move(options))
{
    // Looked up once; options_ keeps the full request, so recognize() can name the missing
    // packages.
    installed_ = OcrLanguages::installed(options_.languages, options_.dataDir);
    // 16 cores give 4 threads; a positive setting is kept as given.
    if (options_.threads <= 0)
        options_.threads = std::clamp(QThread::idealThreadCount(), 1, 4);
}

TextRecognizer::~TextRecognizer()
{
    if (engine_)
        OcrModule::api()->destroy(engine_);
}

Recognition TextRecognizer::recognize(const QImage &image, const std::atomic_bool *cancel)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return failed(Recognition::Status::unreadableImage, QStringLiteral("the image is empty or damaged"));
    // Widened before multiplying: 50000x50000 would overflow an int. Exactly 40,000,000 pixels
    // still pass.
    if (qint64(image.width()) * image.height() > kMaxSourcePixels)
        return failed(Recognition::Status::imageTooLarge,
                      QStringLiteral("the image is %1x%2 pixels; at most %3 megapixels can be read")
                          .arg(image.width())
                          .arg(image.height())
                          .arg(kMaxSourcePixels / 1'000'000));

    QString error;
    const OcrEngineApi *api = OcrModule::api(&error);
    if (!api)
        return failed(Recognition::Status::unavailable, QStringLiteral("text reading is unavailable: ") + error);
    if (!engine_) {
        Options installed = options_;
        installed.languages = installed_;
        engine_ = api->create(installed);
    }
    Recognition result = api->recognize(engine_, image, cancel);
    // Returned early, so that missing language data cannot overwrite the cancelled status.
    if (result.status == Recognition::Status::cancelled)
        return result;
    for (const QString &language : options_.languages) {
        if (!installed_.contains(language))
            result.missingPackages << OcrLanguages::packageFor(language);
    }
    // Replaces the engine's status, but codes it read stay in the result.
    if (installed_.isEmpty()) {
        result.status = Recognition::Status::noLanguageData;
        result.detail = QStringLiteral("no language data for %1 in %2; install %3")
                            .arg(options_.languages.join(QLatin1Char('+')), options_.dataDir,
                                 result.missingPackages.join(QLatin1String(", ")));
    }
    return result;
}

QList<RecognizedCode> readCodes(const QImage &image)
{
    const OcrEngineApi *api = OcrModule::api();
    // Without the module the list is empty, just as when no code is found.
    return api ? api->readCodes(image) : QList<RecognizedCode>();
}
