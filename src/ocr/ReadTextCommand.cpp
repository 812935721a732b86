// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/ReadTextCommand.h"

#include "base/Log.h"
#include "base/SafeText.h"
#include "base/Preferences.h"
#include "ocr/OcrLanguages.h"
#include "ocr/TextRecognizer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ReadTextCommand {

namespace {

// Bytes per pixel of what the reader will allocate: four for most (decoders expand grey and
// palettes to 32 bits), eight for the 64-bit formats and when the header does not say.
int bytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 8;
    // The floor of four covers formats that are smaller in the file: 8-bit grey gives 8 / 8 = 1
    // and is counted as 4, while a 64-bit format gives 8.
    return std::max(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

QImage decodeFrom(QIODevice *device, QString *error)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    // Drawing an SVG's text takes a GUI application, which the command does not start: it is
    // refused, never half-read.
    if (format == "svg" || format == "svgz") {
        *error = QStringLiteral("vector images (SVG) are not read; export it as a PNG first");
        return {};
    }
    const QSize size = reader.size();
    // One side is widened before multiplying, so a header with huge dimensions cannot overflow int
    // and slip under the limit. A format that does not announce its size is counted as an image
    // exactly at the limit: it passes the check below and gets the largest allowance.
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : TextRecognizer::kMaxSourcePixels;
    if (pixels > TextRecognizer::kMaxSourcePixels) {
        *error = QStringLiteral("the image is %1x%2 pixels; at most %3 megapixels can be read")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(TextRecognizer::kMaxSourcePixels / 1'000'000);
        return {};
    }
    // Qt refuses to allocate more than its own limit (128 MB), which is less than an image at
    // the recogniser's limit takes: raised to what this image needs, never beyond the limit.
    const qint64 bytes = pixels * bytesPerPixel(reader.imageFormat());
    // Bytes are rounded up to whole megabytes, plus one spare. 4000x3000 pixels at 4 bytes are
    // 48,000,000 bytes, which round up to 46, so the limit becomes 47. Qt keeps this limit for the
    // whole process, so each decode sets it for its own image before read().
    reader.setAllocationLimit(int(std::max<qint64>(1, (bytes + (1 << 20) - 1) >> 20) + 1));
    QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("not a readable image (%1)").arg(reader.errorString());
    return image;
}

} // namespace

QImage decodeImage(const QByteArray &bytes, QString *error)
{
    QBuffer buffer;
    // The data has to be set before the buffer is opened; QBuffer ignores setData() on an open
    // one.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeFrom(&buffer, error);
}

QImage readImageFile(const QString &path, QString *error)
{
    // These checks use the file's metadata alone and come before open(), because opening a pipe
    // can already block until something writes to it. QFileInfo follows links, so a link to a
    // regular file is accepted and a dangling one counts as missing.
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("no such file");
        return {};
    }
    // A device, a pipe or a folder could be read for ever: only what has a size of its own.
    if (!info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return {};
    }
    if (info.size() > kMaxFileBytes) {
        *error = QStringLiteral("the file is %1 MB; at most %2 MB are read").arg(info.size() >> 20).arg(kMaxFileBytes >> 20);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open it: %1").arg(file.errorString());
        return {};
    }
    return decodeFrom(&file, error);
}

// `bytes` ends up empty when reading fails, the input is too large or there is none, but keeps the
// data when only the decoding fails.
QImage readStandardInput(QByteArray *bytes, QString *error)
{
    bytes->clear();
    char chunk[1 << 16];
    size_t n = 0;
    // One chunk past the limit tells a picture at the limit from a larger one.
    while (bytes->size() <= kMaxFileBytes && (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
        bytes->append(chunk, qsizetype(n));
    // fread returns 0 both at the end of input and on an error; only ferror tells them apart, and
    // a partly read picture is dropped.
    if (std::ferror(stdin)) {
        *error = QStringLiteral("cannot read it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        bytes->clear();
        return {};
    }
    if (bytes->size() > kMaxFileBytes) {
        *error = QStringLiteral("the file is more than %1 MB; at most %1 MB are read").arg(kMaxFileBytes >> 20);
        bytes->clear();
        return {};
    }
    if (bytes->isEmpty()) {
        *error = QStringLiteral("nothing was read");
        return {};
    }
    return decodeImage(*bytes, error);
}

// main() cuts the leading "tessel: " off again for the log, so a change of the prefix has to be
// made in both places.
QString failureLine(const QString &source, const QString &error)
{
    return QLatin1String("tessel: ") + SafeText::forTerminal(source) + QLatin1String(": ") + SafeText::forTerminal(error);
}

Outcome run(const QByteArray &bytes, TextRecognizer &recognizer)
{
    QString error;
    const QImage image = decodeImage(bytes, &error);
    // A failed decode needs no branch here: the null image and its reason go on to the overload,
    // which turns them into badImage.
    return run(image, error, recognizer);
}

Outcome run(const QImage &image, const QString &error, TextRecognizer &recognizer)
{
    Outcome outcome;
    if (image.isNull()) {
        outcome.exit = badImage;
        outcome.error = error;
        return outcome;
    }
    const Recognition r = recognizer.recognize(image);
    // Codes are written before the status is looked at, so they reach stdout even when reading the
    // text failed and the exit status is not found.
    for (const RecognizedCode &code : r.codes)
        outcome.out += (SafeText::forTerminal(code.format) + QLatin1String(": ") + SafeText::forTerminal(code.text)).toUtf8() + '\n';
    switch (r.status) {
    case Recognition::Status::ok:
        // The empty line only separates codes from text; with just one of them there is none.
        if (!r.codes.isEmpty() && !r.text.isEmpty())
            outcome.out += '\n';
        if (!r.text.isEmpty())
            outcome.out += SafeText::forTerminal(r.text, true).toUtf8() + '\n';
        // A warning, not a failure: the exit status stays found although error is set.
        if (!r.missingPackages.isEmpty())
            outcome.error = QStringLiteral("some languages are not installed; install %1")
                                .arg(r.missingPackages.join(QLatin1String(", ")));
        return outcome;
    case Recognition::Status::nothingFound:
        outcome.exit = nothingFound;
        break;
    // All three mean that the engine could not do its work, whatever the image, so they share one
    // exit status.
    case Recognition::Status::noLanguageData:
    case Recognition::Status::engineFailed:
    case Recognition::Status::unavailable:
        outcome.exit = noLanguageData;
        break;
    case Recognition::Status::unreadableImage:
    case Recognition::Status::imageTooLarge:
    case Recognition::Status::cancelled:
        outcome.exit = badImage;
        break;
    }
    outcome.error = r.detail;
    return outcome;
}

TextRecognizer::Options recognizerOptions(const Preferences &prefs, const QString &interfaceLanguage)
{
    TextRecognizer::Options options;
    // Without a stored preference the optional is empty and choose() goes by the interface
    // language.
    options.languages = OcrLanguages::choose(prefs.string(PrefKey::ocrLanguages), interfaceLanguage);
    options.dataDir = OcrLanguages::dataDir();
    return options;
}

std::unique_ptr<TextRecognizer> makeRecognizer(const Preferences &prefs, const QString &interfaceLanguage)
{
    return std::make_unique<TextRecognizer>(recognizerOptions(prefs, interfaceLanguage));
}

int main(const QString &path, const Preferences &prefs, const QString &interfaceLanguage)
{
    QString error;
    const QImage image = readImageFile(path, &error);
    Outcome outcome;
    if (image.isNull()) {
        outcome.exit = badImage;
        outcome.error = error;
    } else {
        // Made only once the image is decoded: building the options may load the recognition
        // module through dataDir(), which an unreadable file should not cost.
        const std::unique_ptr<TextRecognizer> recognizer = makeRecognizer(prefs, interfaceLanguage);
        outcome = run(image, {}, *recognizer);
    }
    // Written by length as the UTF-8 bytes run() produced, while the stderr line below is
    // converted to the locale's encoding. The flush puts the result ahead of the message when both
    // go to the same terminal.
    std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout);
    std::fflush(stdout);
    if (!outcome.error.isEmpty()) {
        const QString line = failureLine(path, outcome.error);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        // The missing-languages warning comes with found, so it is shown on stderr but not logged.
        if (outcome.exit != found)
            appLog(QLatin1String("read text: ") + line.mid(int(qstrlen("tessel: "))));
    }
    return outcome.exit;
}

} // namespace ReadTextCommand
