// SPDX-License-Identifier: GPL-3.0-or-later
// Writes random values of every type the program keeps under its keys, then reads a copy of
// the file (so nothing comes from QSettings' cache of the file just written) and requires
// every value back as it was written: a value the program stores must survive a restart.
#include "base/Preferences.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

const char *const keys[] = {
    PrefKey::outputDir,        PrefKey::saveAsDir,     PrefKey::hotkeyCode,
    PrefKey::hotkeyMods,       PrefKey::systemShortcutRestored, PrefKey::noticesRead,
    PrefKey::noticesCache,     PrefKey::noticesLastCheck, PrefKey::legalSeenVersion,
};

struct Folder {
    QString path;
};
using Value = std::variant<qint64, bool, QString, QStringList, QByteArray, QDateTime, Folder>;

QString text(FuzzedDataProvider &in)
{
    // Text the program stores comes from Qt strings made of valid UTF-16 (invalid bytes
    // become U+FFFD here).
    return QString::fromUtf8(in.ConsumeRandomLengthString(200));
}

Value value(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return in.ConsumeIntegral<qint64>();
    case 1:
        return in.ConsumeBool();
    case 2:
        return text(in);
    case 3: {
        QStringList list;
        const int n = in.ConsumeIntegralInRange(0, 5);
        for (int i = 0; i < n; ++i)
            list << text(in);
        // A list of one empty text reads back as an empty list (INI writes both as nothing);
        // the program stores no empty item (notice ids are never empty).
        if (list == QStringList{QString()})
            list.clear();
        return list;
    }
    case 4: {
        const std::string bytes = in.ConsumeRandomLengthString(300);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    case 5:
        // Dates are kept to the second, in UTC, in the years ISO 8601 writes with four digits.
        return QDateTime::fromSecsSinceEpoch(in.ConsumeIntegralInRange<qint64>(-62135596800LL, 253402300799LL),
                                             Qt::UTC);
    default: {
        // Folders are absolute, clean local paths (what the folder picker hands over).
        QString path = QDir::cleanPath(QStringLiteral("/") + text(in));
        if (path.contains(QChar(0)))
            path.remove(QChar(0));
        return Folder{QDir::cleanPath(path)};
    }
    }
}

void write(Preferences &prefs, const char *key, const Value &v)
{
    std::visit(
        [&](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, qint64>)
                prefs.setInteger(key, x);
            else if constexpr (std::is_same_v<T, bool>)
                prefs.setBoolean(key, x);
            else if constexpr (std::is_same_v<T, QString>)
                prefs.setString(key, x);
            else if constexpr (std::is_same_v<T, QStringList>)
                prefs.setStringList(key, x);
            else if constexpr (std::is_same_v<T, QByteArray>)
                prefs.setData(key, x);
            else if constexpr (std::is_same_v<T, QDateTime>)
                prefs.setDate(key, x);
            else
                prefs.setFolderUrl(key, QUrl::fromLocalFile(x.path));
        },
        v);
}

void check(const Preferences &prefs, const char *key, const Value &v)
{
    std::visit(
        [&](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, qint64>)
                require(prefs.integer(key) == x);
            else if constexpr (std::is_same_v<T, bool>)
                require(prefs.boolean(key) == x);
            else if constexpr (std::is_same_v<T, QString>)
                require(prefs.string(key) == x);
            else if constexpr (std::is_same_v<T, QStringList>)
                require(prefs.stringList(key) == x);
            else if constexpr (std::is_same_v<T, QByteArray>)
                require(prefs.data(key) == x);
            else if constexpr (std::is_same_v<T, QDateTime>)
                require(prefs.date(key) == x);
            else {
                const std::optional<QUrl> url = prefs.folderUrl(key);
                require(url.has_value() && url->toLocalFile() == x.path);
            }
        },
        v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static qint64 serial = 0;
    FuzzedDataProvider in(data, size);
    QMap<const char *, Value> written;
    const QString path = folder.filePath(QStringLiteral("w%1.conf").arg(++serial));
    const QString copy = folder.filePath(QStringLiteral("r%1.conf").arg(serial));
    {
        Preferences prefs(path);
        const int n = in.ConsumeIntegralInRange(1, 12);
        for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
            const char *key = keys[in.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)];
            const Value v = value(in);
            write(prefs, key, v);
            written.insert(key, v);
        }
        // The session sees what it wrote.
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            check(prefs, it.key(), it.value());
    }
    require(!QFile::exists(path) || QFile::copy(path, copy));
    {
        const Preferences again(copy);
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            check(again, it.key(), it.value());
    }
    QFile::remove(path);
    QFile::remove(copy);
    return 0;
}
