// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

// One barcode or QR code found in an image. box is in the image's pixels (y down).
struct RecognizedCode {
    QString format; // ZXing's name of the symbology: "QRCode", "EAN-13", …
    QString text;
    QRect box;

    // A web address the panel may show as a link: http or https only, nothing else.
    bool isWebLink() const;
    // The address a click opens: the contents without the marks that reorder or hide text
    // (bidi controls, zero-width ones), when that is an http or https address with a host;
    // otherwise an invalid QUrl.
    QUrl webLink() const;
    // How that address is shown, exactly what is opened: its host in Unicode only when all of
    // it is one script (a host mixing Latin and Cyrillic is shown in its punycode form, as
    // "xn--…"), the rest decoded where that shows nothing hidden, else as sent (%XX).
    QString shownLink() const;
    bool operator==(const RecognizedCode &) const = default;
};

// What reading an image gave: the text, the codes, or why there is neither.
struct Recognition {
    enum class Status {
        ok,              // text or codes (or both) found
        nothingFound,    // the image was read, but holds no text and no code
        noLanguageData,  // no Tesseract language data installed: missingPackages says which
        unreadableImage, // not an image, or a damaged one
        imageTooLarge,   // more pixels than the recogniser takes
        cancelled,
        engineFailed,    // Tesseract refused to start
        unavailable,     // the recognition module could not be loaded: detail says why
    };
    Status status = Status::ok;
    // Lines as on screen, paragraphs separated by one empty line; no trailing newline.
    QString text;
    // Top to bottom, then left to right.
    QList<RecognizedCode> codes;
    // Debian packages that would add the languages asked for but not installed
    // ("tesseract-ocr-vie"); may be non-empty while status is ok (one language of two missing).
    QStringList missingPackages;
    // One English sentence for the log and the command line when status is not ok.
    QString detail;
};
