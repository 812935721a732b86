// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Why a quick save wrote no file, told in two ways: `detail` for the log (English, the text
// after "save failed: "), and the cause with the part of the path it lies in, from which the
// overlay says it in the user's language (SaveFailureNote).
struct SaveFailure {
    enum class Cause {
        danglingLink, // `where` is a link to `linkTarget`, which does not exist
        linkLoop,     // `where` is a link that leads back to itself
        notAFolder,   // `where` is a file (or a link to one) where a folder should be
        readOnly,     // `where`, the nearest existing folder, is on a read-only file system
        full,         // the disk holding `where` has no room left
        denied,       // no permission to write in `where`
        other,        // anything else: `reason` says what
    };

    Cause cause = Cause::other;
    QString folder;     // the output folder the file was to go into
    QString where;      // the part of the folder's path that is wrong
    QString linkTarget; // where a dangling link points
    QString reason;     // the system's English text of the error
    QString detail;     // the whole log text: "cannot create folder /x: Not a directory"
    bool onClipboard = true; // the picture went to the clipboard (not so when Space only saves)

    bool operator==(const SaveFailure &) const = default;
};
