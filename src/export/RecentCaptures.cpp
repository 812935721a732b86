// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/RecentCaptures.h"

#include "base/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Keeps a newest-first list of file paths in memory and mirrors it in a JSON file. load() replaces
// the list with what the file holds, while add(), prune() and clear() change it and have store()
// rewrite the whole file. The constructor reads nothing, so an add() or clear() before load()
// overwrites the list of the last run.
const QString filesKey = QStringLiteral("files");
// Larger than any list this writes: a store beyond it is not ours.
constexpr qint64 maxStoreBytes = 1 << 20;
} // namespace

// An empty log function is replaced here, so the other methods can call log_ without testing it.
RecentCaptures::RecentCaptures(QString store, Log log) : store_(std::move(store)), log_(std::move(log))
{
    if (!log_)
        log_ = [](const QString &line) { appLog(line); };
}

QString RecentCaptures::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tessel/recent-captures.json");
}

void RecentCaptures::load()
{
    // Cleared ahead of the early returns, so a missing or unreadable file never leaves the
    // previous list standing.
    files_.clear();
    QFile file(store_);
    if (!file.exists())
        return;
    if (file.size() > maxStoreBytes || !file.open(QIODevice::ReadOnly)) {
        log_(QStringLiteral("recent captures: cannot read %1; starting an empty list").arg(store_));
        return;
    }
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value(filesKey).isArray()) {
        log_(QStringLiteral("recent captures: %1 is not a list of files (%2); starting an empty list")
                 .arg(store_, parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                                        : QStringLiteral("no \"files\" array")));
        return;
    }
    for (const QJsonValue &v : doc.object().value(filesKey).toArray()) {
        // An array element that is no string gives an empty path and is skipped below.
        const QString path = v.toString();
        // Only what add() would have kept: absolute, clean, once.
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || files_.contains(QDir::cleanPath(path)))
            continue;
        files_.append(QDir::cleanPath(path));
        if (files_.size() == capacity)
            break;
    }
}

void RecentCaptures::add(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Removing first makes a repeat a move: adding b to [a, b] gives [b, a].
    files_.removeAll(clean);
    files_.prepend(clean);
    while (files_.size() > capacity)
        files_.removeLast();
    store();
}

bool RecentCaptures::prune(const std::function<bool(const QString &)> &exists)
{
    const qsizetype before = files_.size();
    files_.removeIf([&exists](const QString &f) { return !exists(f); });
    if (files_.size() == before)
        return false;
    store();
    return true;
}

void RecentCaptures::clear()
{
    files_.clear();
    store();
}

void RecentCaptures::store()
{
    QDir().mkpath(QFileInfo(store_).absolutePath());
    // QSaveFile replaces the old file only at commit(), so a failed write leaves the earlier list
    // on disk.
    QSaveFile file(store_);
    const QByteArray json = QJsonDocument(QJsonObject{{filesKey, QJsonArray::fromStringList(files_)}}).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        log_(QStringLiteral("recent captures: cannot write %1: %2").arg(store_, file.errorString()));
}
