// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Preferences.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

// How pictures are saved: the quick save's file name pattern, the file format with its
// quality, and what Space does. Read from the preferences; absent or unreadable values give
// the defaults, which are the program's behaviour before these settings existed.
namespace SaveSettings {

enum class Format { png, jpeg, webp };
enum class SpaceAction { copyAndSave, copyOnly, saveOnly };

// merrow-YYMMDD-HHMMSS, as quick saves have always been named.
inline constexpr const char *defaultPattern = "merrow-%y%m%d-%H%M%S";
inline constexpr int defaultQuality = 90;

struct Settings {
    QString pattern = QString::fromLatin1(defaultPattern);
    Format format = Format::png;
    int quality = defaultQuality; // 1-100, for JPEG and WebP
    SpaceAction space = SpaceAction::copyAndSave;
};

Settings read(const Preferences &prefs);
// Stores every value (the pattern only when check() accepts it).
void write(Preferences &prefs, const Settings &settings);

// What is wrong with a pattern: nothing, or why no valid file name can come of it.
enum class PatternProblem { none, empty, slash, dots, control, unknownField };
PatternProblem check(const QString &pattern);

// The pattern's file name (without extension) at `when`, with `counter` for %n. The fields:
// %Y year (2025), %y year (25), %m month, %d day, %H hour, %M minute, %S second (two digits
// each), %n the counter, %% a percent sign. ASCII digits whatever the locale. Nothing when
// check() refuses the pattern.
std::optional<QString> expand(const QString &pattern, const QDateTime &when, int counter);

// "png", "jpg", "webp".
QString extension(Format format);
// "PNG", "JPEG", "WebP".
QString formatName(Format format);
// The format a file name's extension names (.png, .jpg, .jpeg, .webp, any case); nothing for
// any other extension or none.
std::optional<Format> formatOf(const QString &fileName);
// The name as typed when its extension names a format, else with ".<fallback's extension>"
// added ("shot" -> "shot.png", "shot.txt" -> "shot.txt.png"; a trailing dot is dropped).
QString withExtension(const QString &typed, Format fallback);

// Whether this system's Qt can write the format (WebP needs qt6-image-formats-plugins).
bool canWrite(Format format);
// The format itself when it can be written, else PNG (what the settings window says).
Format writable(Format format);

// The picture's bytes in the format: `png` as it is for PNG, else the image encoded with the
// quality. Nothing when it cannot be encoded (no writer for the format, a failed write).
std::optional<QByteArray> encode(const QImage &image, const QByteArray &png, Format format, int quality);

} // namespace SaveSettings
