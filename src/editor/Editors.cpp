// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Editors.h"

#include "base/Log.h"
#include "editor/EditorWindow.h"
#include "ocr/ReadTextCommand.h"

#include <QFileInfo>

// Opens pictures in editor windows and keeps a guarded pointer to each. Files and bytes are
// decoded first, then pass through open(), the one place here that creates a window. A window that
// closes deletes itself, which nulls its entry; windows() skips such entries and the next open()
// drops them.
Editors::Editors(Platform &platform, Preferences &prefs, Exporter::Services exportServices,
                 RecognitionService *recognition, QObject *parent)
    : QObject(parent), platform_(platform), prefs_(prefs), services_(std::move(exportServices)),
      recognition_(recognition)
{
}

Editors::~Editors()
{
    // open() gives its windows no parent, so those still there are deleted here; deleting a null
    // entry does nothing.
    for (const QPointer<EditorWindow> &w : std::as_const(windows_))
        delete w.data();
}

EditorWindow *Editors::open(const QImage &picture, const QString &title)
{
    if (picture.isNull())
        return nullptr;
    auto *window = new EditorWindow(picture, title, platform_, prefs_, services_, recognition_);
    // Entries of windows already gone are dropped first, so the count logged below covers only
    // windows that still exist.
    windows_.removeAll(nullptr);
    windows_.append(window);
    appLog(QStringLiteral("editor: %1x%2 picture, %3 open").arg(picture.width()).arg(picture.height()).arg(windows_.size()));
    window->present();
    return window;
}

EditorWindow *Editors::openFile(const QString &path, QString *error)
{
    const QImage picture = ReadTextCommand::readImageFile(path, error);
    return picture.isNull() ? nullptr : open(picture, QFileInfo(path).fileName());
}

EditorWindow *Editors::openBytes(const QByteArray &bytes, const QString &title, QString *error)
{
    const QImage picture = ReadTextCommand::decodeImage(bytes, error);
    return picture.isNull() ? nullptr : open(picture, title);
}

QList<EditorWindow *> Editors::windows() const
{
    QList<EditorWindow *> open;
    for (const QPointer<EditorWindow> &w : windows_)
        if (w)
            open.append(w.data());
    return open;
}

QString Editors::standardInputTitle()
{
    return tr("Ảnh từ đầu vào chuẩn");
}

QString Editors::clipboardTitle()
{
    return tr("Ảnh từ bộ nhớ tạm");
}
