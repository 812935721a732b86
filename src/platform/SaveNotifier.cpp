// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SaveNotifier.h"

#include "platform/FileManager.h"
#include "base/Log.h"
#include "base/Preferences.h"
#include "base/SafeText.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QThreadPool>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// The "image-data" hint: (iiibiiay) width, height, row stride, alpha, bits per sample,
// channels, the RGBA bytes.
struct ImageData {
    // Must be Format_RGBA8888, as saved() makes it: the D-Bus writer below describes the pixels
    // with constants that fit that format only.
    QImage image;
};

QDBusArgument &operator<<(QDBusArgument &arg, const ImageData &data)
{
    const QImage &img = data.image;
    arg.beginStructure();
    // The order and types must match the signature above. A 256x128 picture has a stride of 256 ×
    // 4 = 1024 bytes and sends 1024 × 128 = 131072 bytes. The constants say: alpha present, 8 bits
    // per sample, 4 channels.
    arg << img.width() << img.height() << int(img.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()));
    arg.endStructure();
    return arg;
}

// Registering the type with QtDBus takes a reader as well as a writer. Pictures are only sent
// here, so the reader leaves its target untouched.
const QDBusArgument &operator>>(const QDBusArgument &arg, ImageData &)
{
    return arg;
}

Q_DECLARE_METATYPE(ImageData)

SaveNotifier::SaveNotifier(Preferences &prefs, QObject *parent) : QObject(parent), prefs_(prefs)
{
    // Has to happen before the first Notify: QtDBus cannot write a custom type inside a QVariant
    // until it is registered.
    qDBusRegisterMetaType<ImageData>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // These signals can also concern other programs' notifications, so actionInvoked and closed go
    // by the ids kept in folders_.
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
}

void SaveNotifier::saved(const QString &file, const QImage &picture)
{
    if (!prefs_.boolean(PrefKey::notifyAfterSave).value_or(true))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No server, no notification: and no picture scaled for nothing.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value())
        return;
    // Scaling a large picture down smoothly takes a while: off the main thread. The worker
    // shares the pixels (the clipboard holds them too) and lets go of them once scaled.
    QPointer<SaveNotifier> self(this);
    QThreadPool::globalInstance()->start([self, file, picture] {
        QImage image;
        // Fits the picture into a 256x256 box and keeps its shape: 1920x1080 becomes 256x144. The
        // conversion gives the byte order that the image-data writer declares.
        if (!picture.isNull())
            image = picture.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGBA8888);
        // Back to the main thread, where the notifier may be used. The application object is the
        // context because the notifier may be gone by now; self is tested only once there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, file, image] {
                if (!self)
                    return;
                QVariantMap hints;
                hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.merrow.tessel"));
                hints.insert(QStringLiteral("category"), QStringLiteral("transfer.complete"));
                // Without a picture the hint is left out and the notification carries text only.
                if (!image.isNull())
                    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{image}));
                self->send(file, hints);
            },
            Qt::QueuedConnection);
    });
}

QString SaveNotifier::body(const QString &path, bool markup)
{
    // Only the last part of the path is shown, not the folder. The parameter hides the file-level
    // constant of the same name.
    return SafeText::forNotification(QFileInfo(path).fileName(), markup);
}

void SaveNotifier::send(const QString &file, const QVariantMap &hints)
{
    // Tests whether the answer is known, not what it is: a stored false takes this branch too, so
    // a server without markup is not asked again.
    if (bodyMarkup_) {
        notify(file, hints);
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    ask.setAutoStartService(false);
    // As a child of the notifier, the watcher goes with it, and no callback then runs on a
    // destroyed object.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, file, hints](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QStringList> reply = *call;
        call->deleteLater();
        // A server that does not answer is asked again next time; meanwhile, plain text.
        const bool markup = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
        if (!markup && !reply.isValid())
            appLog(QStringLiteral("notification: the server's capabilities are unknown (%1); the name goes as plain text")
                       .arg(reply.error().message()));
        // Set only by a valid reply. After an error it stays unset, so notify() falls back to
        // plain text and the next save asks again.
        if (reply.isValid())
            bodyMarkup_ = markup;
        notify(file, hints);
    });
}

void SaveNotifier::notify(const QString &file, const QVariantMap &hints)
{
    const QFileInfo info(file);
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QString openFolder = tr("Mở thư mục");
    // In the order Notify expects: program name, id to replace (0: a new notification), icon,
    // title, body, actions, hints, lifetime (-1: the server decides). Actions are pairs of key and
    // label; "default" is the click on the notification itself, so it does the same as the button.
    message.setArguments({QStringLiteral("Tessel"), uint(0), QStringLiteral("org.merrow.tessel"), tr("Đã lưu ảnh"),
                            body(file, bodyMarkup_.value_or(false)),
                            QStringList{QStringLiteral("default"), openFolder, QLatin1String(openFolderAction), openFolder},
                            hints, int(-1)});
    // Never started by the bus for this: a desktop without a server simply shows nothing.
    message.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    const QString folder = info.absolutePath();
    // The id is known only from the server's reply, so the folder is carried along and stored
    // here. After an error there is no id, and nothing is stored.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isValid())
            folders_.insert(reply.value(), folder);
        call->deleteLater();
    });
}

void SaveNotifier::actionInvoked(uint id, const QString &key)
{
    // An id that is not in the table belongs to another program or to a notification already
    // closed.
    const auto it = folders_.constFind(id);
    if (it == folders_.constEnd())
        return;
    if (key == QLatin1String(openFolderAction) || key == QLatin1String("default"))
        openFolderInDesktop(*it);
}

void SaveNotifier::closed(uint id, uint)
{
    // Keeps the table from growing with every save. Removing an unknown id does nothing, so other
    // programs' notifications need no test.
    folders_.remove(id);
}
