// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/FileOps.h"
#include "export/SaveFailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Naming and writing the PNG files of a capture. Nothing here ever replaces a file it did
// not mean to: quick saves are created exclusively, and a failed write leaves no file behind.
namespace ImageFile {

// "merrow-" + the local date and time as yyMMdd-HHmmss + ".png", with ASCII digits
// whatever the user's locale: merrow-250314-093005.png.
QString defaultName(const QDateTime &when);

// The n-th candidate for a name: n = 1 is the name itself, then
// merrow-250314-093005-2.png, -3 and so on (the number goes before the extension).
QString numberedName(const QString &name, int n);

// The file a save-as writes for the name the user typed: the name itself when it ends in
// ".png" (any case), otherwise the name with ".png" added ("shot" → "shot.png",
// "shot.jpg" → "shot.jpg.png"), so PNG bytes never sit under another format's name.
QString pngPath(const QString &typed);

// How many numbered names a quick save tries before it gives up.
inline constexpr int maxNumberedNames = 9999;

// What became of a write: the file written, or the reason it was not.
struct Outcome {
    QString path;  // the file that now holds the data; empty on failure
    QString error; // an English description for the log; empty on success
    int err = 0;   // the error number of the failure

    bool ok() const { return error.isEmpty(); }
};

// Creates the folder with every missing parent; an existing folder is fine.
// Returns why it could not (the log's text in SaveFailure::detail), or nothing on success.
std::optional<SaveFailure> makeFolder(const QString &dir, FileOps &ops = FileOps::system());

// Why a save into `folder` failed with the error `err` (the log's text `detail`): the cause,
// and the part of the folder's path it lies in. A full or read-only disk and a refused
// permission name the nearest existing folder; otherwise the path is walked from the root
// to the first part that is no folder: a link to nothing, a link in a circle, a file.
SaveFailure explain(const QString &folder, int err, const QString &detail, FileOps &ops = FileOps::system());

// Writes the data under the first free numbered form of name in dir, never replacing a
// file (another save, another program, a dangling link: its name is skipped). The file gets
// its name only once it is complete: it is written without a name (O_TMPFILE) and linked in,
// or, where the file system cannot do that, written to a hidden temporary file and renamed
// with RENAME_NOREPLACE (or linked). So a crash at any moment leaves no file of this save
// or the whole file. A write that fails (a full disk, an I/O error) leaves nothing. No fsync:
// a quick save must not wait for the disk, and errors a file system reports only at
// write-back are not seen.
Outcome createNew(const QString &dir, const QString &name, const QByteArray &data,
                  FileOps &ops = FileOps::system());

// Writes the data to path, replacing what is there (the user chose that file). The data
// goes into a new file next to it first and is renamed over the target only once it is
// whole, so a failed write leaves the old file as it was and no partial file behind.
// A replaced file keeps its permission bits.
Outcome replace(const QString &path, const QByteArray &data, FileOps &ops = FileOps::system());

} // namespace ImageFile
