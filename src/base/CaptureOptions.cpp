// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/CaptureOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// Converts a capture request between text, the bus dictionary and a CaptureOptions value, and
// checks whether that value can be carried out. The mode table serves the name lookup in both
// directions and the list of names in refusals, so fromMap and toMap agree on the words. fromMap
// judges one key at a time and stops at the first bad one; contradictions between fields are left
// to problem(). Since problem() refuses a relative output, makePathsAbsolute has to run before it
// when the path may be relative.
struct ModeWord {
    CaptureOptions::Mode mode;
    const char *word;
};

// Each Mode needs a row: without one modeName returns an empty string, and fromMap would refuse
// the map that toMap built from it.
constexpr ModeWord modeWords[] = {
    {CaptureOptions::Mode::region, "region"}, {CaptureOptions::Mode::screen, "screen"},
    {CaptureOptions::Mode::desktop, "desktop"}, {CaptureOptions::Mode::window, "window"},
    {CaptureOptions::Mode::last, "last"},
};

// Larger than any screen layout; keeps the arithmetic of a rectangle far from overflow.
constexpr qint64 coordinateLimit = 1 << 20;

// Creating a file in a folder takes both write and search permission, hence the two flags. A path
// that does not exist gives false as well.
bool writableFolder(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// Integers of several widths are let in, while a double, a boolean or a string of digits is
// refused even though QVariant could convert it.
bool isInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<CaptureOptions::Mode> CaptureOptions::modeNamed(const QString &name)
{
    // The match is exact and case-sensitive: "Region" finds nothing.
    for (const ModeWord &m : modeWords)
        if (name == QLatin1String(m.word))
            return m.mode;
    return std::nullopt;
}

QString CaptureOptions::modeName(Mode mode)
{
    for (const ModeWord &m : modeWords)
        if (m.mode == mode)
            return QString::fromLatin1(m.word);
    return {};
}

QString CaptureOptions::modeNames()
{
    QStringList words;
    for (const ModeWord &m : modeWords)
        words << QString::fromLatin1(m.word);
    return words.join(QLatin1Char('|'));
}

std::optional<QRect> CaptureOptions::parseRegion(const QString &text)
{
    // The signs of X and Y are required, so "800x600" alone does not match, while "800x600-10+0"
    // gives x = -10 and y = 0. Seven digits at most keep toLongLong from overflowing.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,7})x(\\d{1,7})([+-]\\d{1,7})([+-]\\d{1,7})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 w = m.captured(1).toLongLong(), h = m.captured(2).toLongLong();
    const qint64 x = m.captured(3).toLongLong(), y = m.captured(4).toLongLong();
    // Seven digits reach 9999999, so the range still needs its own check: 1048576 passes, 1048577
    // does not. The sum x + w then stays within 2097152, which fits the int arithmetic of QRect.
    if (w <= 0 || h <= 0 || w > coordinateLimit || h > coordinateLimit || qAbs(x) > coordinateLimit ||
        qAbs(y) > coordinateLimit)
        return std::nullopt;
    return QRect(int(x), int(y), int(w), int(h));
}

QString CaptureOptions::regionText(const QRect &r)
{
    // The sign is written for zero and positive numbers too, because parseRegion demands one: a
    // 640x480 rectangle at (0, -20) becomes "640x480+0-20".
    auto signedNumber = [](int v) { return (v < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(qAbs(v)); };
    return QStringLiteral("%1x%2").arg(r.width()).arg(r.height()) + signedNumber(r.x()) + signedNumber(r.y());
}

std::optional<int> CaptureOptions::parseDelay(const QString &text)
{
    // The pattern keeps out signs and leading spaces, which toInt would accept. "05" passes and
    // gives 5; "0" matches but fails the range below.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int s = text.toInt();
    if (s < 1 || s > maxDelaySeconds)
        return std::nullopt;
    return s;
}

QString CaptureOptions::problem() const
{
    // Zero passes, being the default for no delay. The checks on the fields alone come first,
    // those that touch the file system last.
    if (delaySeconds < 0 || delaySeconds > maxDelaySeconds)
        return QStringLiteral("the delay must be 1 to %1 seconds, not %2").arg(maxDelaySeconds).arg(delaySeconds);
    if (region && mode != Mode::region)
        return QStringLiteral("a region goes with the mode region, not %1").arg(modeName(mode));
    // parseRegion yields no empty rectangle, so this catches a region put into the field directly.
    if (region && (region->width() <= 0 || region->height() <= 0))
        return QStringLiteral("the region is empty");
    if (mode == Mode::region && noEdit && !region)
        return QStringLiteral("without the overlay a region capture needs its region (WxH+X+Y), or another mode");
    if (copyOnly && !output.isEmpty())
        return QStringLiteral("copy-only and an output contradict each other (the clipboard only, or a file)");
    // Neither form names anything on disk, so the path checks below do not apply.
    if (output.isEmpty() || output == QLatin1String("-"))
        return {};
    if (!QDir::isAbsolutePath(output))
        return QStringLiteral("the output %1 is not an absolute path").arg(output);
    const QFileInfo target(output);
    if (target.isDir()) {
        if (!writableFolder(output))
            return QStringLiteral("the output folder %1 cannot be written to").arg(output);
        return {};
    }
    // The slash alone tells a missing folder from a new file: "/a/new/" is refused here, while
    // "/a/new" goes on as a file to be created in /a.
    if (output.endsWith(QLatin1Char('/')))
        return QStringLiteral("the output folder %1 does not exist").arg(output);
    // Catches things such as devices and pipes, which exist but are not regular files.
    if (target.exists() && !target.isFile())
        return QStringLiteral("the output %1 is neither a folder nor a file").arg(output);
    // The path without its last part: "/a/b/shot.png" gives "/a/b". The file itself need not exist
    // yet, but its folder must.
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the output folder %1 does not exist").arg(folder);
    if (!writableFolder(folder))
        return QStringLiteral("the output folder %1 cannot be written to").arg(folder);
    return {};
}

void CaptureOptions::makePathsAbsolute(const QString &folder)
{
    // Joining these to the folder would lose their meaning: "-" would become a file of that name,
    // and an empty output the folder itself.
    if (output.isEmpty() || output == QLatin1String("-") || QDir::isAbsolutePath(output))
        return;
    // cleanPath drops a trailing slash, which problem() reads as the mark of a folder, so it is
    // remembered and put back: "shots/" against "/home/u" gives "/home/u/shots/". The second test
    // keeps a result of "/" from becoming "//".
    const bool folderForm = output.endsWith(QLatin1Char('/'));
    output = QDir::cleanPath(QDir(folder).absoluteFilePath(output));
    if (folderForm && !output.endsWith(QLatin1Char('/')))
        output += QLatin1Char('/');
}

std::optional<CaptureOptions> CaptureOptions::fromMap(const QVariantMap &map, QString *error)
{
    CaptureOptions o;
    // Gives the empty result, so a branch can refuse in one return statement. `error` may be null,
    // and it is left untouched on success.
    auto refuse = [error](const QString &why) -> std::optional<CaptureOptions> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    auto wrongType = [&refuse](const QString &key, const char *want) {
        return refuse(QStringLiteral("the option %1 must be %2").arg(key, QLatin1String(want)));
    };
    // A QVariantMap runs in key order, so of several faults the one under the lowest key is
    // reported: "copy-only" before "delay".
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QString &key = it.key();
        const QVariant &v = it.value();
        const int type = v.metaType().id();
        if (key == QLatin1String("mode")) {
            if (type != QMetaType::QString)
                return wrongType(key, "a string");
            const std::optional<Mode> mode = modeNamed(v.toString());
            if (!mode)
                return refuse(QStringLiteral("no mode named '%1' (%2)").arg(v.toString(), modeNames()));
            o.mode = *mode;
        } else if (key == QLatin1String("region")) {
            if (type != QMetaType::QString)
                return wrongType(key, "a string WxH+X+Y");
            o.region = parseRegion(v.toString());
            if (!o.region)
                return refuse(QStringLiteral("the region '%1' is not of the form WxH+X+Y").arg(v.toString()));
        } else if (key == QLatin1String("delay")) {
            if (!isInteger(v))
                return wrongType(key, "an integer");
            // Zero is allowed here, unlike in parseDelay, and means the same as leaving the key
            // out. A ULongLong is also compared unsigned, so a value beyond the signed range is
            // refused whatever its conversion gives.
            const qint64 s = v.toLongLong();
            if (s < 0 || s > maxDelaySeconds || (type == QMetaType::ULongLong && v.toULongLong() > maxDelaySeconds))
                return refuse(QStringLiteral("the delay must be 1 to %1 seconds, not %2").arg(maxDelaySeconds).arg(v.toString()));
            o.delaySeconds = int(s);
        } else if (key == QLatin1String("output")) {
            if (type != QMetaType::QString)
                return wrongType(key, "a string");
            o.output = v.toString();
        } else if (key == QLatin1String("no-edit") || key == QLatin1String("copy-only") ||
                   key == QLatin1String("wait")) {
            // The assignment below falls back to copyOnly, so another key added to this branch
            // needs its own arm there.
            if (type != QMetaType::Bool)
                return wrongType(key, "a boolean");
            (key == QLatin1String("no-edit") ? o.noEdit : key == QLatin1String("wait") ? o.wait : o.copyOnly) =
                v.toBool();
        } else {
            // A misspelt key is an error rather than silently leaving a default in place.
            return refuse(QStringLiteral("unknown option '%1'").arg(key));
        }
    }
    return o;
}

QVariantMap CaptureOptions::toMap() const
{
    // Apart from the mode, only values that differ from their defaults are written, since fromMap
    // fills in the rest.
    QVariantMap map;
    map.insert(QStringLiteral("mode"), modeName(mode));
    if (region)
        map.insert(QStringLiteral("region"), regionText(*region));
    if (delaySeconds > 0)
        map.insert(QStringLiteral("delay"), delaySeconds);
    if (noEdit)
        map.insert(QStringLiteral("no-edit"), true);
    if (!output.isEmpty())
        map.insert(QStringLiteral("output"), output);
    if (copyOnly)
        map.insert(QStringLiteral("copy-only"), true);
    // This flag defaults to true, so it is the false value that has to be sent.
    if (!wait)
        map.insert(QStringLiteral("wait"), false);
    return map;
}

int CaptureError::exitStatus(const QString &name)
{
    if (name == QLatin1String(invalidArgs))
        return 2;
    if (name == QLatin1String(grabFailed) || name == QLatin1String(notPossible) || name == QLatin1String(busy))
        return 3;
    if (name == QLatin1String(writeFailed))
        return 4;
    if (name == QLatin1String(cancelled))
        return 5;
    // An empty name ends here too; there is no 0 for success, so ask only after a failure.
    return 1;
}
