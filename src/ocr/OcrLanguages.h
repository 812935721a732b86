// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which Tesseract languages to read with, and where their data lives.
namespace OcrLanguages {

// The languages in the order Tesseract tries them. A valid preference ("ocr.languages",
// Tesseract's own form such as "vie+eng" or "eng") wins; otherwise Vietnamese and English,
// the interface language ("vi" or "en", see base/Language.h) first. A preference with
// anything but letters, digits and underscores in a name is ignored, so it can never name a
// file elsewhere.
QStringList choose(const std::optional<QString> &preference, const QString &interfaceLanguage);

// The folder holding the *.traineddata files: $TESSDATA_PREFIX when set, else the one the
// Tesseract library reads by default.
QString dataDir();

// The languages of `wanted` that have data in `dir`, in the same order.
QStringList installed(const QStringList &wanted, const QString &dir);

// This system's package that ships a language's data (Debian's: "vie" → "tesseract-ocr-vie",
// "chi_sim" → "tesseract-ocr-chi-sim"; see SystemPackages), or the data's file name
// ("vie.traineddata") where the system's packages are not known.
QString packageFor(const QString &language);

} // namespace OcrLanguages
