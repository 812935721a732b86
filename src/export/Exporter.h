// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Preferences.h"
#include "export/Sounds.h"
#include "export/Clipboard.h"
#include "export/FileOps.h"
#include "export/ImageMimeData.h"
#include "export/Picture.h"
#include "export/SaveFailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// The two ways a capture leaves the overlay. The overlay controller renders the canvas
// once (Picture::render: the pixels and their PNG) and hands the picture in, with its own
// close sequence (hide the window, close it, call onClose) as `close`:
//
//     exporter.exportImage(session.renderPicture(), [this] { close(); });
//
// The PNG is what is written and put on the clipboard; the pixels serve everything else
// (the clipboard's TIFF, the notification's thumbnail), so nothing decodes the PNG again.
// Everything runs on the main thread. Each failure is one log line; a quick save that wrote
// no file says why to its caller, which keeps the capture open and shows it. close() may
// destroy the overlay and this exporter with it: nothing of the exporter is used after it.
class Exporter {
public:
    using Close = std::function<void()>;
    // Asks where to save: the folder to start in and the suggested name; the chosen path,
    // or nothing when the user cancelled.
    using SavePathDialog =
        std::function<std::optional<QString>(const QString &startDir, const QString &name)>;
    // A file was written: its path, and the picture whose PNG it holds.
    using Saved = std::function<void(const QString &path, const Picture &picture)>;

    // The services export uses. The clipboard, the sounds, the preferences and the save
    // dialog are the caller's to give; the rest default to the real ones.
    struct Services {
        Clipboard *clipboard = nullptr;
        Sounds *sounds = nullptr;
        Preferences *prefs = nullptr;
        FileOps *files = &FileOps::system();
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        SavePathDialog askSavePath;
        std::function<void(const QString &)> log = defaultLog;
        // Told of each file written, with the picture it holds (the program's notification);
        // none: nobody is told.
        Saved saved;
    };

    explicit Exporter(Services services);

    // What became of a quick save: the file written, or, when the picture reached the
    // clipboard but no file was made, why not. Neither without a picture.
    struct QuickSave {
        std::optional<QString> file;
        std::optional<SaveFailure> failure;
    };

    // Puts the picture on the clipboard as one item (ImageMimeData: "image/png" first,
    // "image/tiff" made from its pixels second) and returns it. Without one (no canvas, the
    // render failed, or no PNG): the beep, the clipboard untouched, nothing returned.
    std::optional<Picture> renderToClipboard(std::optional<Picture> picture);

    // The quick save (the overlay's `export`, Space or Ctrl+C): clipboard, then a new file in
    // the output folder under defaultName() in the saving settings' format (numbered when the
    // name is taken, never replacing a file), then "Pop" and close(). The settings' Space
    // action may leave out the file (copy only: nothing returned) or the clipboard (save
    // only: the clipboard keeps what it held). A picture that cannot be encoded in the format
    // is a failure as below. When the folder or the file cannot be made:
    // the log line "save failed: …", no sound and no close(); the picture stays on the
    // clipboard and the failure is returned, for the overlay to show while it stays open.
    // Without a picture only the beep: the overlay stays open. Services::saved is told of
    // the file written.
    QuickSave exportImage(std::optional<Picture> picture, Close close);

    // Save as (Return): clipboard, close() at once, then the save dialog in the folder of
    // "saveAs.dir" (else the output folder) with defaultName(). The file written is the one
    // the dialog returns, exactly: the dialog is where the user confirms the name (one with a
    // picture's extension, see runSaveDialog) and replacing a file under it. The extension
    // picks the format (.png, .jpg, .jpeg, .webp; another: the settings' format). A successful write remembers
    // the chosen folder under "saveAs.dir" and plays "Pop"; a failed one logs
    // "save as failed: …" and beeps; a cancelled dialog changes nothing. Without a picture
    // only the beep, and close() is not called. Returns the file written, which
    // Services::saved is told of.
    std::optional<QString> saveAs(std::optional<Picture> picture, Close close);

    // The suggested file name for now: the settings' pattern expanded, with the next %n, and
    // the format's extension; by default merrow-yyMMdd-HHmmss.png.
    QString defaultName() const;

    // The clipboard item this exporter handed over last, while the clipboard keeps it.
    ImageMimeData *offered() const { return offered_; }

private:
    static void defaultLog(const QString &message);

    Services s_;
    QPointer<ImageMimeData> offered_;
};
