// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the notices cache file. A file that reads must be written back to one
// that reads as the same list.
#include "notices/NoticeCache.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    // The store's one log line about a damaged file goes to this folder, not the user's log.
    static const bool logHere = [] {
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));
        return true;
    }();
    Q_UNUSED(logHere);
    static NoticeCache cache(folder.filePath(QStringLiteral("notices.json")));

    QFile file(cache.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    const std::optional<QList<AppNotice>> notices = cache.load();
    if (!notices)
        return 0;
    if (!cache.save(*notices) || cache.load() != notices)
        std::abort();
    return 0;
}
