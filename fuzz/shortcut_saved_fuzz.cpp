// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut as built from stored values: two arbitrary texts stored as "hotkey.code" and
// "hotkey.mods" (the second absent when the input has no line feed), written through the
// preferences file and read back by a fresh store. The texts must survive the file
// unchanged, and Shortcut::saved must give exactly the stored numbers when both are whole
// numbers that fit 32 bits, the default for anything else (a stored code without mods gives
// no modifiers).
#include "base/IniFormat.h"
#include "base/Preferences.h"
#include "shortcut/Shortcut.h"

#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// Plain decimal digits (an optional '+'), blanks around them allowed, in 0 ... 2^32-1.
std::optional<uint32_t> field(const QString &text)
{
    std::string s = text.trimmed().toStdString();
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint64_t v = 0;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (err != std::errc() || end != s.data() + s.size() || v > UINT32_MAX)
        return std::nullopt;
    return uint32_t(v);
}

// A text that only a sign or zeros tell apart from a plain number ("-0", "-00").
bool negativeZero(const QString &text)
{
    const QString t = text.trimmed();
    return t.size() > 1 && t.front() == QLatin1Char('-') && t.mid(1).count(QLatin1Char('0')) == t.size() - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("Tessel.conf"));
    static qint64 serial = 0;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QString code = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const std::optional<QString> mods =
        split < 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(bytes.mid(split + 1)));
    {
        // The file as the store writes it.
        QSettings::SettingsMap values;
        values.insert(QLatin1String(PrefKey::hotkeyCode), code);
        if (mods)
            values.insert(QLatin1String(PrefKey::hotkeyMods), *mods);
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(IniFormat::write(file, values));
        file.flush();
        // QSettings parses a cached file again only when its size or time stamp changed.
        file.setFileTime(QDateTime::fromSecsSinceEpoch(++serial, Qt::UTC), QFileDevice::FileModificationTime);
    }
    const Preferences prefs(path);
    require(prefs.string(PrefKey::hotkeyCode) == code);
    if (mods)
        require(prefs.string(PrefKey::hotkeyMods) == *mods);

    const Shortcut shortcut = Shortcut::saved(prefs);
    const std::optional<uint32_t> c = field(code);
    const std::optional<uint32_t> m = mods ? field(*mods) : std::optional<uint32_t>(0);
    if (c && m)
        require(shortcut == Shortcut{*c, *m});
    else if (!negativeZero(code) && !(mods && negativeZero(*mods)))
        require(shortcut == Shortcut::defaultShortcut());
    require(!shortcut.display().isEmpty());
    shortcut.problem();
    return 0;
}
