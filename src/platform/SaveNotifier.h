// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class Preferences;

// After each save, a desktop notification (org.freedesktop.Notifications on the session
// bus): the file's name as its body, the picture as its image, and an action that opens the
// file's folder. The name is shown as it is: without bidirectional controls, and escaped for
// a server that reads markup in the body (it says so in its capabilities, asked once). The preference "notify.afterSave" (absent: on) turns it off. Where no
// notification server runs nothing happens and nothing waits: the call is asynchronous.
class SaveNotifier : public QObject {
    Q_OBJECT
public:
    explicit SaveNotifier(Preferences &prefs, QObject *parent = nullptr);

    // A file was written; image is the picture it holds, scaled down for the notification's
    // image (shared while that runs, never changed).
    void saved(const QString &path, const QImage &image);

    // The key of the action that opens the folder.
    static constexpr const char *openFolderAction = "open-folder";

    // The body for a saved file: its name, made safe (SafeText::forNotification).
    static QString body(const QString &path, bool markup);

private slots:
    void actionInvoked(uint id, const QString &key);
    void closed(uint id, uint reason);

private:
    // Asks the server's capabilities the first time, then notifies.
    void send(const QString &path, const QVariantMap &hints);
    void notify(const QString &path, const QVariantMap &hints);

    Preferences &prefs_;
    // The folder behind each notification still on screen.
    QHash<uint, QString> folders_;
    // Whether the server reads markup in the body; unknown until it has been asked.
    std::optional<bool> bodyMarkup_;
};
