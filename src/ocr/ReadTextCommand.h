#pragma once

#include "base/Language.h"
#include "ocr/Recognition.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class Preferences;
class TextRecognizer;

// `tessel --read-text FILE`: the recognised text of an image file on standard output.
namespace ReadTextCommand {

// Exit statuses, also listed in the usage text and the man page.
enum Exit : int {
    found = 0,          // text or codes printed
    nothingFound = 1,   // the image holds no text and no code
    badImage = 3,       // unreadable, damaged or too large
    noLanguageData = 4, // Tesseract has no data for any language asked for
};

// Decodes an image from bytes (any format Qt reads, told by its contents, not its name),
// refusing one whose header announces more pixels than the recogniser takes before any
// pixel is decoded. A null image and a reason when it cannot.
QImage decodeImage(const QByteArray &bytes, QString *error);

// Runs the whole command on the bytes of a file: what goes to stdout, what to stderr, and
// the exit status. The codes come first, one per line, then an empty line and the text.
struct Outcome {
    int exit = found;
    QByteArray out;
    QString error;
};
Outcome run(const QByteArray &bytes, TextRecognizer &recognizer);

// The recogniser as the preferences ("ocr.languages") and the interface language ("vi" or
// "en") configure it.
std::unique_ptr<TextRecognizer> makeRecognizer(const Preferences &prefs,
                                               const QString &interfaceLanguage = Language::current());

// main's entry: reads the file, prints, returns the exit status.
int main(const QString &path, const Preferences &prefs, const QString &interfaceLanguage);

} // namespace ReadTextCommand
