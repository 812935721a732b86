// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes to the `--read-text` path: decoding (formats told by content), the size
// guard, and for images small enough to be read within the fuzzer's time limit, the whole
// recognition (backgrounds, layout, every code). Checks that what it prints matches its exit
// status and never holds a control character. The same bytes as text go through the panel's
// link reading and the terminal escaping.
#include "base/SafeText.h"
#include "ocr/OcrLanguages.h"
#include "ocr/Recognition.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/TextRecognizer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// Kept for the whole run and never destroyed: Tesseract's cache of dictionaries is a
// static of its own, destroyed before a static of ours would give its dictionaries back.
TextRecognizer &recognizer()
{
    static TextRecognizer *instance = [] {
        TextRecognizer::Options o;
        o.languages = {QStringLiteral("vie"), QStringLiteral("eng")};
        o.dataDir = OcrLanguages::dataDir();
        // One engine: the blocks' threads are the tests' matter, and four engines under
        // AddressSanitizer would pass the fuzzer's memory limit on their own.
        o.threads = 1;
        return new TextRecognizer(o);
    }();
    return *instance;
}

} // namespace

// The application and the engines start once, before the first input: what they keep
// for the whole run is then not counted against an input as a leak.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "read_text_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
    QImage warmUp(64, 24, QImage::Format_Grayscale8);
    warmUp.fill(255);
    for (int x = 8; x < 56; x += 6)
        for (int y = 6; y < 18; ++y)
            warmUp.scanLine(y)[x] = 0;
    // The engines are in the module, loaded here: a run without it would fuzz nothing of them.
    require(recognizer().recognize(warmUp).status != Recognition::Status::unavailable);
    return 0;
}

bool printableOnly(const QByteArray &out)
{
    for (const char c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7f)
            return false;
    }
    return !QString::fromUtf8(out).contains(QChar(0x202E));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        const QString text = QString::fromUtf8(bytes);
        require(printableOnly(SafeText::forTerminal(text, true).toUtf8()));
        require(!SafeText::forTerminal(text).contains(QLatin1Char('\n')));
        const RecognizedCode code{QStringLiteral("QRCode"), text, {}};
        const QUrl link = code.webLink();
        require(link.isValid() == code.isWebLink());
        if (link.isValid()) {
            const QString shown = code.shownLink();
            require(!shown.isEmpty() && !shown.contains(QChar(0x202E)) && !shown.contains(QChar(0x200B)));
            require(link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"));
        }
    }
    // Decoding a mutated picture of several megapixels costs seconds and hundreds of MB under
    // the sanitizers and finds nothing a small one would not; a header beyond the recogniser's
    // limit still goes in, for the refusal.
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize announced = reader.size();
        const qint64 pixels = qint64(announced.width()) * announced.height();
        if (announced.isValid() && pixels > 4'000'000 && pixels <= TextRecognizer::kMaxSourcePixels)
            return 0;
    }
    QString error;
    const QImage image = ReadTextCommand::decodeImage(bytes, &error);
    require(image.isNull() != error.isEmpty());
    // Larger images take seconds each in Tesseract; their decoding is what the fuzzer tries.
    if (image.isNull() || qint64(image.width()) * image.height() > 160'000)
        return 0;
    const ReadTextCommand::Outcome outcome = ReadTextCommand::run(bytes, recognizer());
    require(outcome.exit == ReadTextCommand::found || outcome.exit == ReadTextCommand::nothingFound);
    require((outcome.exit == ReadTextCommand::found) == !outcome.out.isEmpty());
    require(printableOnly(outcome.out));
    return 0;
}
