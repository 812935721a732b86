#include "ocr/ReadTextCommand.h"

#include "base/SafeText.h"
#include "base/Preferences.h"
#include "ocr/OcrLanguages.h"
#include "ocr/TextRecognizer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstdio>

namespace ReadTextCommand {

QImage decodeImage(const QByteArray &bytes, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > TextRecognizer::kMaxSourcePixels) {
        *error = QStringLiteral("the image is %1x%2 pixels; at most %3 megapixels can be read")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(TextRecognizer::kMaxSourcePixels / 1'000'000);
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("not a readable image (%1)").arg(reader.errorString());
    return image;
}

Outcome run(const QByteArray &bytes, TextRecognizer &recognizer)
{
    Outcome outcome;
    QString error;
    const QImage image = decodeImage(bytes, &error);
    if (image.isNull()) {
        outcome.exit = badImage;
        outcome.error = error;
        return outcome;
    }
    const Recognition r = recognizer.recognize(image);
    for (const RecognizedCode &code : r.codes)
        outcome.out += code.text.toUtf8() + '\n';
    switch (r.status) {
    case Recognition::Status::ok:
        if (!r.codes.isEmpty() && !r.text.isEmpty())
            outcome.out += '\n';
        if (!r.text.isEmpty())
            outcome.out += r.text.toUtf8() + '\n';
        if (!r.missingPackages.isEmpty())
            outcome.error = QStringLiteral("some languages are not installed; install %1")
                                .arg(r.missingPackages.join(QLatin1String(", ")));
        return outcome;
    case Recognition::Status::nothingFound:
        outcome.exit = nothingFound;
        break;
    case Recognition::Status::noLanguageData:
    case Recognition::Status::engineFailed:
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

std::unique_ptr<TextRecognizer> makeRecognizer(const Preferences &prefs, const QString &interfaceLanguage)
{
    TextRecognizer::Options options;
    options.languages = OcrLanguages::choose(prefs.string(PrefKey::ocrLanguages), interfaceLanguage);
    options.dataDir = OcrLanguages::dataDir();
    return std::make_unique<TextRecognizer>(options);
}

int main(const QString &path, const Preferences &prefs, const QString &interfaceLanguage)
{
    // The file's name, what the image says (a code can hold any byte) and the library's
    // errors are not ours: nothing in them may drive the terminal.
    const QByteArray shownPath = SafeText::forTerminal(path).toLocal8Bit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tessel: cannot read %s: %s\n", shownPath.constData(),
                     SafeText::forTerminal(file.errorString()).toLocal8Bit().constData());
        return badImage;
    }
    const std::unique_ptr<TextRecognizer> recognizer = makeRecognizer(prefs, interfaceLanguage);
    const Outcome outcome = run(file.readAll(), *recognizer);
    const QByteArray out = SafeText::forTerminal(QString::fromUtf8(outcome.out), true).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    if (!outcome.error.isEmpty())
        std::fprintf(stderr, "tessel: %s: %s\n", shownPath.constData(),
                     SafeText::forTerminal(outcome.error).toLocal8Bit().constData());
    return outcome.exit;
}

} // namespace ReadTextCommand
