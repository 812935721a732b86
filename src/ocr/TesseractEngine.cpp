// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition module, libtessel-ocr.so: Tesseract and ZXing, loaded by the program at
// its first reading (ocr/OcrEngine.h), so an idle program maps neither.
#include "ocr/TesseractEngine.h"

#include "ocr/InkLayout.h"

#include <QPainter>
#include <QThread>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <dlfcn.h>

namespace {

bool isCancelled(const std::atomic_bool *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool cancelCallback(void *data, int)
{
    return static_cast<const std::atomic_bool *>(data)->load(std::memory_order_relaxed);
}

Recognition failed(Recognition::Status status, const QString &detail)
{
    Recognition r;
    r.status = status;
    r.detail = detail;
    return r;
}

// Tesseract's OpenMP loops bring no speed (measured on two cores: the same time, twice the
// CPU) and spin while the machine is busy; the bands run in parallel instead. Its loops ask
// for their thread count explicitly, so only "no active parallel level" keeps them on the
// calling thread. The runtime is the one Tesseract loaded, looked up by name, so nothing
// here depends on how it was built.
void oneOpenMpThreadHere()
{
    using SetInt = void (*)(int);
    static const auto setMaxActiveLevels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
}

// The engine's text, line by line, each gap between two words read again from the picture:
// - the engine puts spaces inside words of monospaced text where a hyphen, a dot or a slash
//   has wide room on either side ("ghi-chú. txt", "an@may -tinh"): next to such a mark, a gap
//   of less than three fifths of the block's typical one is no space;
// - it drops an underscore between two words ("địa_chỉ" comes out as "địa chỉ"): a gap with
//   ink only along the bottom of the line, across most of the gap, is an underscore.
QString linesOfWords(tesseract::TessBaseAPI &engine, const QImage &block)
{
    struct Word {
        QString text;
        QRect box;
        bool startsLine = false;
    };
    std::vector<Word> words;
    const std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            words.push_back({QString::fromUtf8(text.get()), QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                             words.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)});
        } while (it->Next(tesseract::RIL_WORD));
    }
    auto gapOf = [&](size_t i) { return words[i].box.left() - words[i - 1].box.right() - 1; };
    std::vector<int> gaps;
    for (size_t i = 1; i < words.size(); ++i) {
        if (!words[i].startsLine)
            gaps.push_back(gapOf(i));
    }
    int typical = 0;
    if (gaps.size() >= 3) {
        std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
        typical = gaps[gaps.size() / 2];
    }
    static const QString marks = QStringLiteral("-./\\_");
    auto underscoreBetween = [&](const QRect &a, const QRect &b) {
        const int left = a.right() + 1, right = b.left() - 1;
        const int top = std::min(a.top(), b.top()), bottom = std::max(a.bottom(), b.bottom());
        if (right - left < 2 || bottom - top < 6 || block.format() != QImage::Format_Grayscale8 || top < 0 ||
            bottom >= block.height() || left < 0 || right >= block.width())
            return false;
        const int floor = bottom - (bottom - top + 1) / 4;
        int inked = 0;
        for (int x = left; x <= right; ++x) {
            bool low = false;
            for (int y = top; y <= bottom; ++y) {
                if (block.constScanLine(y)[x] >= 128)
                    continue;
                if (y < floor)
                    return false;
                low = true;
            }
            inked += low;
        }
        return inked * 5 >= (right - left + 1) * 3;
    };
    QString out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && words[i].startsLine) {
            out += QLatin1Char('\n');
        } else if (i > 0) {
            const QString &before = words[i - 1].text, &after = words[i].text;
            const bool besideMark = (!before.isEmpty() && marks.contains(before.back())) ||
                                    (!after.isEmpty() && marks.contains(after.front()));
            if (underscoreBetween(words[i - 1].box, words[i].box))
                out += QLatin1Char('_');
            else if (!(besideMark && typical > 0 && gapOf(i) * 5 < typical * 3))
                out += QLatin1Char(' ');
        }
        out += words[i].text;
    }
    return out;
}

// Whether b, a block of one line, follows a on the same line: to its right, and their
// rows mostly shared.
bool sameLine(const QRect &a, const QRect &b)
{
    const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return b.left() > a.right() && shared * 10 >= std::min(a.height(), b.height()) * 7 &&
           std::max(a.height(), b.height()) * 2 <= std::min(a.height(), b.height()) * 3;
}

// Reads one block of the prepared image with one engine.
QString readBand(tesseract::TessBaseAPI &engine, const QImage &block, int resolution, const std::atomic_bool *cancel)
{
    oneOpenMpThreadHere();
    if (block.isNull())
        return {};
    engine.SetImage(block.constBits(), block.width(), block.height(), 1, int(block.bytesPerLine()));
    engine.SetSourceResolution(resolution);
    tesseract::ETEXT_DESC monitor;
    if (cancel) {
        monitor.cancel = &cancelCallback;
        monitor.cancel_this = const_cast<std::atomic_bool *>(cancel);
    }
    QString out;
    if (engine.Recognize(&monitor) == 0)
        out = linesOfWords(engine, block);
    // Drops the engine's copy of the image and its results until the next band.
    engine.Clear();
    return out;
}

} // namespace

TesseractEngine::TesseractEngine(TextRecognizer::Options options) : options_(std::move(options)) {}

TesseractEngine::~TesseractEngine()
{
    for (auto &engine : engines_)
        engine->End();
}

bool TesseractEngine::startEngines(size_t count, QString *error)
{
    const QByteArray dir = options_.dataDir.toLocal8Bit();
    const QByteArray languages = options_.languages.join(QLatin1Char('+')).toLatin1();
    // Set before the data is loaded: Tesseract writes its notes to this file, and text is
    // dark on light after the preparation, so its second try on inverted lines only costs
    // (it stays on when the preparation leaves the polarity alone).
    const std::vector<std::string> names = {"debug_file", "tessedit_do_invert"};
    const std::vector<std::string> values = {"/dev/null", options_.prepare.normalisePolarity ? "0" : "1"};
    while (engines_.size() < count) {
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(dir.constData(), languages.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                         &values, false) != 0) {
            *error = QStringLiteral("Tesseract could not load the language data %1 from %2")
                         .arg(QString::fromLatin1(languages), options_.dataDir);
            return !engines_.empty();
        }
        engine->SetPageSegMode(options_.ownLayout ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
        engines_.push_back(std::move(engine));
    }
    return true;
}

Recognition TesseractEngine::recognize(const QImage &image, const std::atomic_bool *cancel)
{
    Recognition result;
    QList<QRect> unreadableCodes;
    result.codes = readCodesWithZXing(image, &unreadableCodes);
    if (isCancelled(cancel))
        return failed(Recognition::Status::cancelled, QStringLiteral("cancelled"));
    // Without language data only the codes are read; the program says what is missing.
    if (options_.languages.isEmpty())
        return result;

    // The codes are read already; their modules would only come back as garbage letters.
    // So would the modules of a code that could not be decoded.
    QImage source = image;
    if (!result.codes.isEmpty() || !unreadableCodes.isEmpty()) {
        source = image.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&source);
        for (const RecognizedCode &code : result.codes)
            painter.fillRect(code.box.adjusted(-4, -4, 4, 4), Qt::white);
        for (const QRect &box : unreadableCodes)
            painter.fillRect(box.adjusted(-4, -4, 4, 4), Qt::white);
    }
    const PreparedImage prepared = prepareForRecognition(source, options_.prepare);
    if (isCancelled(cancel))
        return failed(Recognition::Status::cancelled, QStringLiteral("cancelled"));

    QList<TextBand> blocks;
    if (prepared.letterHeight > 0)
        blocks = layoutBlocks(InkMask::of(prepared.grey), prepared.letterHeight, prepared.groups);
    if (!blocks.isEmpty()) {
        QString error;
        if (!startEngines(size_t(std::min<qsizetype>(blocks.size(), options_.threads)), &error))
            return failed(Recognition::Status::engineFailed, error);
        const int resolution = int(std::lround(96 * prepared.scale));
        std::vector<QString> texts(size_t(blocks.size()));
        // Each engine takes the next block nobody has taken yet.
        std::atomic_size_t next{0};
        const size_t workers = std::min(engines_.size(), size_t(blocks.size()));
        auto work = [&](size_t worker) {
            for (size_t i = next++; i < size_t(blocks.size()) && !isCancelled(cancel); i = next++)
                texts[i] = readBand(*engines_[worker], blockForReading(prepared, blocks[qsizetype(i)]), resolution, cancel);
        };
        std::vector<std::thread> threads;
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back(work, w);
        work(0);
        for (std::thread &t : threads)
            t.join();
        if (isCancelled(cancel))
            return failed(Recognition::Status::cancelled, QStringLiteral("cancelled"));
        QString text;
        qsizetype previous = -1; // the last block that gave text
        bool previousOneLine = false;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            // Our cuts decide the paragraphs; Tesseract's inside a block would be guesses.
            const QString part = tidyRecognizedText(texts[size_t(i)], false);
            if (part.isEmpty())
                continue;
            const bool oneLine = !part.contains(QLatin1Char('\n'));
            if (!text.isEmpty()) {
                // Words cut apart along one line (buttons side by side, a label and its value
                // far apart) are read as that line again.
                if (oneLine && previousOneLine && sameLine(blocks[previous].rect, blocks[i].rect))
                    text += QLatin1Char(' ');
                else
                    text += blocks[i].paragraphBefore ? QLatin1String("\n\n") : QLatin1String("\n");
            }
            text += part;
            previous = i;
            previousOneLine = oneLine;
        }

        result.text = text;
    }
    if (result.text.isEmpty() && result.codes.isEmpty()) {
        result.status = Recognition::Status::nothingFound;
        result.detail = QStringLiteral("no text and no code found");
    }
    return result;
}

namespace {

// The folder the library was built to read (each distribution has its own): an engine
// started with a language no folder holds fails at once, having resolved it. Its complaint
// about the missing file goes nowhere.
QString libraryDataDir()
{
    tesseract::TessBaseAPI probe;
    probe.SetVariable("debug_file", "/dev/null");
    probe.Init(nullptr, "tessel-no-such-language", tesseract::OEM_DEFAULT, nullptr, 0, nullptr, nullptr, false);
    QString dir = QString::fromLocal8Bit(probe.GetDatapath());
    probe.End();
    probe.SetVariable("debug_file", "");
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

const OcrEngineApi engineApi = {
    OcrEngineApi::currentVersion,
    sizeof(OcrEngineApi),
    [](const TextRecognizer::Options &options) -> void * { return new TesseractEngine(options); },
    [](void *engine) { delete static_cast<TesseractEngine *>(engine); },
    [](void *engine, const QImage &image, const std::atomic_bool *cancel) {
        return static_cast<TesseractEngine *>(engine)->recognize(image, cancel);
    },
    [](const QImage &image) { return readCodesWithZXing(image); },
    &readQrWithZXing,
    &libraryDataDir,
    // Tesseract keeps the dictionaries of ended engines for the next one to start.
    [] { tesseract::TessBaseAPI::ClearPersistentCache(); },
};

} // namespace

extern "C" __attribute__((visibility("default"))) const OcrEngineApi *tessel_ocr_engine_api()
{
    return &engineApi;
}
