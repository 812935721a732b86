// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's editor windows: each opens on a picture and goes when it closes; any number
// can be open at once. A picture comes from memory (the clipboard, a long capture), from a
// file, or from the bytes of one (standard input); files and bytes are checked and decoded
// as `tessel --read-text` reads them (ReadTextCommand: a regular file, its size, its
// dimensions before any pixel is decoded).

#include "export/Exporter.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class EditorWindow;
class Platform;
class Preferences;
class RecognitionService;

class Editors : public QObject {
    Q_OBJECT
public:
    // Every window gets the platform, the preferences, the export services (the program's
    // notification after a save) and the recogniser, which outlive this.
    Editors(Platform &platform, Preferences &prefs, Exporter::Services exportServices = {},
            RecognitionService *recognition = nullptr, QObject *parent = nullptr);
    ~Editors() override;

    // A new window on `picture` (at its own pixels) titled "<title> — Tessel", fitted to the
    // screen under the pointer, the keyboard focus in it. Null for a null picture.
    EditorWindow *open(const QImage &picture, const QString &title);
    // The picture of a file, the window titled with its name; null and why when the file
    // cannot be read as a picture.
    EditorWindow *openFile(const QString &path, QString *error);
    // The same for the bytes of a picture (no file to name it): titled `title`.
    EditorWindow *openBytes(const QByteArray &bytes, const QString &title, QString *error);

    // The windows open now.
    QList<EditorWindow *> windows() const;

    // What a window shows when its picture has no file: standard input, the clipboard.
    static QString standardInputTitle();
    static QString clipboardTitle();

private:
    Platform &platform_;
    Preferences &prefs_;
    Exporter::Services services_;
    RecognitionService *recognition_;
    QList<QPointer<EditorWindow>> windows_;
};
