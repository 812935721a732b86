// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "notices/AppNotice.h"

#include <QList>
#include <QString>

#include <optional>

class Preferences;

// Where the notices list is kept between runs: a file of its own in the user's cache folder,
// holding NoticeCenter's cache document, so the preferences stay small (the read set and
// the check time are all the notices keep there). Used on one thread.
class NoticeCache {
public:
    // A file past this size is not read: the program writes about 1 MB for a feed at the
    // download cap (see Preferences::maxFileSize for why a feed grows that much).
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // $XDG_CACHE_HOME/Tessel/notices.json
    static QString standardPath();

    explicit NoticeCache(QString path);
    const QString &path() const { return path_; }

    // The kept list; nothing when none is kept. A file that cannot be read, is too large or
    // does not hold a cache document counts as none, with one log line per store.
    std::optional<QList<AppNotice>> load();
    // Replaces the file whole (written beside it, then renamed over it). False when it
    // cannot, with one log line per store; the file is then left as it was.
    bool save(const QList<AppNotice> &notices);

    // Earlier versions kept the list in the preferences ("notices.cache"). Moves such a list
    // into the file and removes the key once the file holds it; a value that is no list is
    // removed too. Returns the list found under the key, whether the file could take it or
    // not (the key then stays for the next start); nothing without a readable one.
    std::optional<QList<AppNotice>> moveFrom(Preferences &prefs);

private:
    QString path_;
    bool readProblemLogged_ = false;
    bool writeProblemLogged_ = false;
};
