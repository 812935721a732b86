// SPDX-License-Identifier: GPL-3.0-or-later
#include "notices/NoticeCache.h"

#include "base/Log.h"
#include "base/Preferences.h"
#include "notices/NoticeCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Keeps the notices list in one file, leaving the encoding and decoding to NoticeCenter.
// NoticeCenter's constructor tries moveFrom first and calls load only when that returns nothing;
// save runs there and again after a refresh that brought a valid list. Failures come back as an
// empty result or false, and reading and writing each have their own flag that limits logging.
QString NoticeCache::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Tessel/notices.json");
}

NoticeCache::NoticeCache(QString path) : path_(std::move(path)) {}

std::optional<QList<AppNotice>> NoticeCache::load()
{
    QFile file(path_);
    // A missing file is no problem: it returns before the log and leaves readProblemLogged_ unset
    // for a real failure.
    if (!file.exists())
        return std::nullopt;
    QString problem;
    std::optional<QList<AppNotice>> list;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else if (file.size() > maxFileSize) {
        // The size is tested before readAll, so an oversized file is not loaded; one of exactly
        // 4194304 bytes still is.
        problem = QStringLiteral("%1 bytes, past the limit of %2").arg(file.size()).arg(maxFileSize);
    } else {
        const QByteArray bytes = file.readAll();
        // readAll also returns on a failed read, with whatever it got, so the error is checked
        // before the bytes are decoded.
        if (file.error() != QFileDevice::NoError)
            problem = file.errorString();
        else if (!(list = NoticeCenter::decodeCache(bytes)))
            problem = QStringLiteral("not a list of notices");
    }
    if (!problem.isEmpty() && !readProblemLogged_) {
        readProblemLogged_ = true;
        appLog(QStringLiteral("notices: cannot read the kept list %1: %2; starting without it")
                   .arg(path_, problem));
    }
    return list;
}

bool NoticeCache::save(const QList<AppNotice> &notices)
{
    const QString folder = QFileInfo(path_).absolutePath();
    QSaveFile file(path_);
    QString problem;
    if (!QDir().mkpath(folder))
        problem = QStringLiteral("cannot make the folder %1").arg(folder);
    else if (!file.open(QIODevice::WriteOnly))
        problem = file.errorString();
    else {
        const QByteArray bytes = NoticeCenter::encodeCache(notices);
        // A short write skips commit, and only commit puts the new file in place of the old one.
        if (file.write(bytes) != bytes.size() || !file.commit())
            problem = file.errorString();
    }
    if (problem.isEmpty())
        return true;
    // (An uncommitted file is thrown away with the object; the kept one stays as it was.)
    if (!writeProblemLogged_) {
        writeProblemLogged_ = true;
        appLog(QStringLiteral("notices: cannot keep the list in %1: %2").arg(path_, problem));
    }
    return false;
}

std::optional<QList<AppNotice>> NoticeCache::moveFrom(Preferences &prefs)
{
    if (!prefs.contains(PrefKey::noticesCache))
        return std::nullopt;
    std::optional<QList<AppNotice>> list;
    // The list stays empty both when the value does not come back as bytes and when decoding
    // fails; either way the key is removed below.
    if (const std::optional<QByteArray> stored = prefs.data(PrefKey::noticesCache))
        list = NoticeCenter::decodeCache(*stored);
    if (!list) {
        appLog(QStringLiteral("notices: the list kept in the preferences is not readable; it is dropped"));
        prefs.remove(PrefKey::noticesCache);
        return std::nullopt;
    }
    // The file first: a move that cannot be written keeps the key for the next start.
    if (save(*list)) {
        prefs.remove(PrefKey::noticesCache);
        appLog(QStringLiteral("notices: the list kept in the preferences moved to %1").arg(path_));
    }
    return list;
}
