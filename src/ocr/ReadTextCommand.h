// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Language.h"
#include "ocr/Recognition.h"
#include "ocr/TextRecognizer.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class Preferences;

// `tessel --read-text FILE`: the recognised text of an image file on standard output.
namespace ReadTextCommand {

// Exit statuses, also listed in the usage text and the man page.
enum Exit : int {
    found = 0,          // text or codes printed
    nothingFound = 1,   // the image holds no text and no code
    badImage = 3,       // unreadable, damaged or too large
    noLanguageData = 4, // Tesseract has no data for any language asked for, or cannot run
};

// Decodes an image from bytes (any format Qt reads, told by its contents, not its name),
// refusing one whose header announces more pixels than the recogniser takes before any
// pixel is decoded. A null image and a reason when it cannot.
// SVG is refused (drawing its text would take a GUI application). Qt's allocation limit is
// raised to what an image within the recogniser's limit needs.
QImage decodeImage(const QByteArray &bytes, QString *error);

// Files larger than this are not read: 40 megapixels of 64-bit pixels stored raw, and more.
inline constexpr qint64 kMaxFileBytes = 400ll << 20;

// The image of a file, looked at before it is read: a regular file only (not a device, a
// pipe or a folder), no larger than kMaxFileBytes, its header's dimensions checked before any
// pixel is decoded. A null image and a reason when it cannot.
QImage readImageFile(const QString &path, QString *error);
// The same for what standard input holds, read to its end (no more than kMaxFileBytes):
// the picture, and its bytes in `bytes`; a null image and a reason when it cannot.
QImage readStandardInput(QByteArray *bytes, QString *error);

// The one line that says on stderr why `source` (a file's path, "standard input") could not
// be used: "tessel: SOURCE: ERROR", both made safe for a terminal, without the line break.
QString failureLine(const QString &source, const QString &error);


// Runs the whole command on the bytes of a file: what goes to stdout, what to stderr, and
// the exit status. The codes come first, one per line as "KIND: CONTENTS" (QRCode, EAN-13, …),
// then an empty line and the text; everything as a terminal should get it (SafeText::forTerminal).
struct Outcome {
    int exit = found;
    QByteArray out;
    QString error;
};
Outcome run(const QByteArray &bytes, TextRecognizer &recognizer);
// The same for an image already decoded; a null one gives badImage with `error`.
Outcome run(const QImage &image, const QString &error, TextRecognizer &recognizer);

// The recogniser as the preferences ("ocr.languages") and the interface language ("vi" or
// "en") configure it.
TextRecognizer::Options recognizerOptions(const Preferences &prefs, const QString &interfaceLanguage);
std::unique_ptr<TextRecognizer> makeRecognizer(const Preferences &prefs,
                                               const QString &interfaceLanguage = Language::current());

// main's entry: reads the file, prints, returns the exit status.
int main(const QString &path, const Preferences &prefs, const QString &interfaceLanguage);

} // namespace ReadTextCommand
