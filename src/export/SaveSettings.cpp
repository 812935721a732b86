// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SaveSettings.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace SaveSettings {

namespace {

// Reads and writes the save preferences, turns name patterns into file names, maps formats to
// extensions and back, and encodes pictures. check() is the one gate for patterns: read(), write()
// and expand() all ask it first. The table below serves the preference keys, names and Qt writers
// through info(), but formatOf() compares extensions by itself, so a new format has to be added in
// both places.
struct FormatInfo {
    Format format;
    const char *key;       // the preference's value
    const char *extension; // the first is the one names get
    const char *name;
    const char *writer; // Qt's image format
};

constexpr FormatInfo formats[] = {
    {Format::png, "png", "png", "PNG", "png"},
    {Format::jpeg, "jpeg", "jpg", "JPEG", "jpeg"},
    {Format::webp, "webp", "webp", "WebP", "webp"},
};

// The search result is used without a test for the end, so each Format value must have its row in
// the table.
const FormatInfo &info(Format f)
{
    return *std::find_if(std::begin(formats), std::end(formats), [f](const FormatInfo &i) { return i.format == f; });
}

// Indexed by the number of the SpaceAction, in read() and write() alike, so the order must stay
// that of the enum.
constexpr const char *spaceKeys[] = {"copyAndSave", "copyOnly", "saveOnly"};

} // namespace

Settings read(const Preferences &prefs)
{
    // Starts from the defaults and judges each preference alone: a bad one keeps its default and
    // the others still count.
    Settings s;
    if (const std::optional<QString> pattern = prefs.string(PrefKey::saveNamePattern);
        pattern && check(*pattern) == PatternProblem::none)
        s.pattern = *pattern;
    if (const std::optional<QString> format = prefs.string(PrefKey::saveFormat))
        for (const FormatInfo &i : formats)
            if (*format == QLatin1String(i.key))
                s.format = i.format;
    // Out of range means ignored here, not clamped: a stored 150 gives 90, whereas write() would
    // turn 150 into 100.
    if (const std::optional<qint64> quality = prefs.integer(PrefKey::saveQuality); quality && *quality >= 1 && *quality <= 100)
        s.quality = int(*quality);
    if (const std::optional<QString> space = prefs.string(PrefKey::saveSpaceAction))
        for (size_t k = 0; k < std::size(spaceKeys); ++k)
            if (*space == QLatin1String(spaceKeys[k]))
                s.space = SpaceAction(k);
    return s;
}

void write(Preferences &prefs, const Settings &s)
{
    // A refused pattern leaves the one stored before in place, while the other values are still
    // written.
    if (check(s.pattern) == PatternProblem::none)
        prefs.setString(PrefKey::saveNamePattern, s.pattern);
    prefs.setString(PrefKey::saveFormat, QString::fromLatin1(info(s.format).key));
    prefs.setInteger(PrefKey::saveQuality, std::clamp(s.quality, 1, 100));
    prefs.setString(PrefKey::saveSpaceAction, QString::fromLatin1(spaceKeys[size_t(s.space)]));
}

PatternProblem check(const QString &pattern)
{
    if (pattern.trimmed().isEmpty())
        return PatternProblem::empty;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('/'))
            return PatternProblem::slash;
        // Format characters are the invisible ones, such as zero-width joiners and direction
        // marks, which would make a name differ from what it looks like.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return PatternProblem::control;
        if (c == QLatin1Char('%')) {
            // The end is tested first, so a lone % in last place is refused without reading past
            // the pattern.
            if (i + 1 == pattern.size() || !QStringLiteral("YymdHMSn%").contains(pattern.at(i + 1)))
                return PatternProblem::unknownField;
            // Steps over the field letter, so the second % of "%%d" does not open a field of its
            // own.
            ++i;
        }
    }
    // "." and ".." name folders; a name of dots alone, or one that begins with "..", is no
    // picture's name. (Fields always give digits, so this holds for every expansion.)
    if (pattern.startsWith(QLatin1String("..")) || pattern == QLatin1String("."))
        return PatternProblem::dots;
    return PatternProblem::none;
}

std::optional<QString> expand(const QString &pattern, const QDateTime &when, int counter)
{
    // After this check every % has a known letter behind it, so the ++i below stays inside the
    // pattern and the default case can only be "%%".
    if (check(pattern) != PatternProblem::none)
        return std::nullopt;
    const QDateTime local = when.toLocalTime();
    const QLocale c = QLocale::c();
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern.at(i);
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        switch (pattern.at(++i).toLatin1()) {
        case 'Y': out += c.toString(local, QStringLiteral("yyyy")); break;
        case 'y': out += c.toString(local, QStringLiteral("yy")); break;
        case 'm': out += c.toString(local, QStringLiteral("MM")); break;
        case 'd': out += c.toString(local, QStringLiteral("dd")); break;
        case 'H': out += c.toString(local, QStringLiteral("HH")); break;
        case 'M': out += c.toString(local, QStringLiteral("mm")); break;
        case 'S': out += c.toString(local, QStringLiteral("ss")); break;
        // The counter is not padded: "shot%n" with 7 gives "shot7".
        case 'n': out += QString::number(counter); break;
        default: out += QLatin1Char('%'); break;
        }
    }
    return out;
}

QString extension(Format format)
{
    return QString::fromLatin1(info(format).extension);
}

QString formatName(Format format)
{
    return QString::fromLatin1(info(format).name);
}

std::optional<Format> formatOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A slash after the last dot means the dot belongs to a folder: "/a.b/shot" has no extension.
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return std::nullopt;
    const QString ext = fileName.mid(dot + 1).toLower();
    if (ext == QLatin1String("png"))
        return Format::png;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return Format::jpeg;
    if (ext == QLatin1String("webp"))
        return Format::webp;
    return std::nullopt;
}

QString withExtension(const QString &typed, Format fallback)
{
    if (formatOf(typed))
        return typed;
    // Dots go one at a time, so "shot.." ends as "shot.png". The loop stops at a dot right after a
    // slash and at a single character.
    QString path = typed;
    // "shot." is "shot" with a stray dot, not a file of an empty format.
    while (path.endsWith(QLatin1Char('.')) && !path.endsWith(QLatin1String("/.")) && path.size() > 1)
        path.chop(1);
    return path + QLatin1Char('.') + extension(fallback);
}

bool canWrite(Format format)
{
    // The answer depends on the image plugins Qt finds at run time, so it can differ between
    // machines.
    return QImageWriter::supportedImageFormats().contains(QByteArray(info(format).writer));
}

Format writable(Format format)
{
    return canWrite(format) ? format : Format::png;
}

std::optional<QByteArray> encode(const QImage &image, const QByteArray &png, Format format, int quality)
{
    // For PNG the image and the quality are ignored: the caller must have encoded the bytes
    // already, and empty ones count as failure.
    if (format == Format::png)
        return png.isEmpty() ? std::nullopt : std::optional<QByteArray>(png);
    if (image.isNull() || !canWrite(format))
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, info(format).writer);
    writer.setQuality(std::clamp(quality, 1, 100));
    // JPEG has no alpha: a transparent part goes on white rather than black.
    QImage pixels = image;
    if (format == Format::jpeg && image.hasAlphaChannel()) {
        pixels = QImage(image.size(), QImage::Format_RGB32);
        // The painter works in logical units, so both ratios must agree. A 200x100 picture with
        // ratio 2 is drawn 100x50 units large and would cover only a quarter of a canvas with
        // ratio 1.
        pixels.setDevicePixelRatio(image.devicePixelRatio());
        pixels.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the writer reads the pixels.
        QPainter(&pixels).drawImage(0, 0, image);
    }
    if (!writer.write(pixels) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace SaveSettings
