// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The pictures saved last (quick saves and save-as, from captures and editors), newest first,
// at most `capacity`, kept in a small JSON file across runs:
//   {"files": ["/home/me/Pictures/Annotated/merrow-250102-101500.png", …]}
// A file that cannot be read or parsed is logged once and counts as an empty list (the next
// change writes a good one); a file that cannot be written is logged and the list stays in
// memory. Paths are absolute and clean; the same file saved again moves to the front.
class RecentCaptures {
public:
    static constexpr int capacity = 10;

    using Log = std::function<void(const QString &)>;
    // store: the list's file; log: where a store that cannot be read or written is told
    // (the program's log by default).
    explicit RecentCaptures(QString store, Log log = {});

    // $XDG_DATA_HOME/Tessel/recent-captures.json.
    static QString standardPath();

    // The list as the store holds it now.
    void load();
    const QStringList &files() const { return files_; }

    // A file written: first in the list (once), the oldest beyond capacity dropped; stored.
    void add(const QString &path);
    // Drops the files that are gone (exists answers for each); stored when that changed,
    // which it returns.
    bool prune(const std::function<bool(const QString &)> &exists);
    void clear();

private:
    void store();

    QString store_;
    Log log_;
    QStringList files_;
};
