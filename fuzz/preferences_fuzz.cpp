// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an arbitrary file as the preferences INI file and asks every typed reader for every
// key, then the output folder. A hand-edited or damaged file must read as defaults or as
// values of the promised type, never crash or hand out a folder that is not a local path.
#include "base/Preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

const char *const keys[] = {
    PrefKey::outputDir,
    PrefKey::saveAsDir,
    PrefKey::hotkeyCode,
    PrefKey::hotkeyMods,
    PrefKey::systemShortcutRestored,
    PrefKey::noticesRead,
    PrefKey::noticesCache,
    PrefKey::noticesLastCheck,
    PrefKey::legalSeenVersion,
};

void readEverything(const Preferences &prefs)
{
    for (const char *key : keys) {
        prefs.contains(key);
        prefs.integer(key);
        prefs.boolean(key);
        prefs.string(key);
        prefs.stringList(key);
        prefs.data(key);
        if (const std::optional<QDateTime> d = prefs.date(key))
            require(d->isValid());
        if (const std::optional<QUrl> url = prefs.folderUrl(key)) {
            require(url->isLocalFile());
            require(QDir::isAbsolutePath(url->toLocalFile()));
        }
    }
    const QString dir = outputDir(prefs);
    require(QDir::isAbsolutePath(dir));
    require(dir == QDir::cleanPath(dir));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("Tessel.conf"));
    // QSettings keeps parsed files in a process-wide cache and parses a file again only when
    // its size or time stamp changed: every input gets a time stamp of its own.
    static qint64 serial = 0;
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
        file.flush(); // a write after the time stamp would set it to now again
        file.setFileTime(QDateTime::fromSecsSinceEpoch(++serial, Qt::UTC), QFileDevice::FileModificationTime);
    }
    const Preferences prefs(path);
    readEverything(prefs);
    return 0;
}
