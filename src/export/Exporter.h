#pragma once

#include "base/Preferences.h"
#include "export/Sounds.h"
#include "export/Clipboard.h"
#include "export/FileOps.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The two ways a capture leaves the overlay. The overlay controller renders the canvas
// (renderPNG) and hands the bytes in, with its own close sequence (hide the window,
// close it, call onClose) as `close`:
//
//     exporter.exportImage(canvas ? canvas->renderPNG() : std::nullopt, [this] { close(); });
//
// Everything runs on the main thread. Failures never reach the caller: they are logged,
// and the user hears the beep where a save could not happen. close() may destroy the
// overlay and this exporter with it: nothing of the exporter is used after it.
class Exporter {
public:
    using Close = std::function<void()>;
    // Asks where to save: the folder to start in and the suggested name; the chosen path,
    // or nothing when the user cancelled.
    using SavePathDialog =
        std::function<std::optional<QString>(const QString &startDir, const QString &name)>;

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
        // Told of each file written, with its bytes; by default the process-wide hook below.
        std::function<void(const QString &path, const QByteArray &png)> saved = defaultSaved;
    };

    // What the program does after each save (a desktop notification); set once at start.
    static void setSavedHook(std::function<void(const QString &path, const QByteArray &png)> hook);

    explicit Exporter(Services services);

    // Puts the PNG on the clipboard as one item, "image/png" first and "image/tiff"
    // second, and returns it. Without data (no canvas, or the render failed): the beep,
    // the clipboard untouched, nothing returned.
    std::optional<QByteArray> renderToClipboard(std::optional<QByteArray> png);

    // The quick save (the overlay's `export`, Space or ⌘C): clipboard, then a new file in
    // the output folder under defaultName() (numbered when the name is taken, never
    // replacing a file), then "Pop" and close() — also when the folder or the file could
    // not be made, after the log line "save failed: …". Without data only the beep: the
    // overlay stays open. Returns the file written.
    std::optional<QString> exportImage(std::optional<QByteArray> png, Close close);

    // Save as (Return): clipboard, close() at once, then the save dialog in the folder of
    // "saveAs.dir" (else the output folder) with defaultName(), PNG only; a chosen name
    // without ".png" gets it (see ImageFile::pngPath), never replacing a file under the
    // new name the user did not confirm. A successful
    // write remembers the chosen folder under "saveAs.dir" and plays "Pop"; a failed one
    // logs "save as failed: …" and beeps; a cancelled dialog changes nothing. Without data
    // only the beep, and close() is not called. Returns the file written.
    std::optional<QString> saveAs(std::optional<QByteArray> png, Close close);

    // The suggested file name for now: merrow-yyMMdd-HHmmss.png.
    QString defaultName() const;

    // A modal QFileDialog for a PNG file; the default of Services::askSavePath.

private:
    static void defaultLog(const QString &message);
    static void defaultSaved(const QString &path, const QByteArray &png);

    Services s_;
};
