// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"
#include "ocr/TextRecognizer.h"

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>

// Text and code reading live in a module of their own, libtessel-ocr.so, built from this
// folder beside the program and loaded at the first reading: Tesseract, Leptonica, ZXing and
// what they pull in (libcurl, libarchive, the image codecs, TLS) are then mapped only in a
// program that has read something. The module's one exported function hands out this table.
struct OcrEngineApi {
    // Raised whenever a member changes; the program refuses a module of another one.
    static constexpr int currentVersion = 1;
    int version;
    std::size_t size; // sizeof(OcrEngineApi) as the module was built

    // An engine reading options.languages (only languages with data installed).
    void *(*create)(const TextRecognizer::Options &options);
    void (*destroy)(void *engine);
    // Codes and text of the image; with no language, the codes only (status ok or cancelled).
    Recognition (*recognize)(void *engine, const QImage &image, const std::atomic_bool *cancel);
    QList<RecognizedCode> (*readCodes)(const QImage &image);
    // The first QR code's text; thorough also tries rotations and a finer binarizer.
    std::optional<QString> (*readQrCode)(const QImage &image, bool thorough);
    // The folder of language data the Tesseract library reads by default.
    QString (*defaultDataDir)();
    // Frees the dictionaries Tesseract keeps after its engines have ended.
    void (*clearCache)();
};

// The module's entry, looked up by name.
inline constexpr char ocrEngineEntry[] = "tessel_ocr_engine_api";

// Finding and loading the module; main thread or any, once for the whole run.
namespace OcrModule {

// "libtessel-ocr.so".
QString fileName();
// The module's table, loading it on the first call; nothing when it cannot be loaded, with
// one English sentence saying why in *error (logged once, the first time).
const OcrEngineApi *api(QString *error = nullptr);
// Loads the module at path (not cached: api() is the program's way); nothing when the file
// is missing, is no library, lacks the entry, or has another interface version, with the
// reason in *error.
const OcrEngineApi *loadFrom(const QString &path, QString *error);
// Whether the module is loaded (without loading it).
bool isLoaded();

} // namespace OcrModule
