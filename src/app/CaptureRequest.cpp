#include "app/CaptureRequest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

#include <unistd.h>

bool CaptureRequest::send(QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no D-Bus session bus: ") + bus.lastError().message();
        return false;
    }
    // The running instance takes the request as a method call: waiting for its answer keeps
    // this process on the bus while the instance asks the bus who sent it. A signal's sender
    // has usually exited by then, and the request was dropped.
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(path),
                                                QLatin1String(interface), QLatin1String(member)),
                 QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    const QString why = reply.errorName();
    if (why != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
        why != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") &&
        why != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
        why != QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) {
        if (error)
            *error = QStringLiteral("the running Tessel did not take the capture request: ") +
                     reply.errorMessage();
        return false;
    }
    // No instance that takes the call: the signal, for any other listener.
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(path), QLatin1String(interface), QLatin1String(member));
    if (!bus.send(signal)) {
        if (error)
            *error = QStringLiteral("could not send the capture request: ") + bus.lastError().message();
        return false;
    }
    // Make sure the message has left before the process exits.
    bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    return true;
}

bool CaptureRequest::claimSingleInstance()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true; // no bus, no rival to detect
    return bus.registerService(QLatin1String(serviceName));
}

CaptureRequestListener::CaptureRequestListener(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Empty service and path: any sender, any object path.
    listening_ = bus.connect(QString(), QString(), QLatin1String(CaptureRequest::interface),
                             QLatin1String(CaptureRequest::member), this, SLOT(received(QDBusMessage)));
    // The method form; only the instance that owns the service name is asked.
    bus.registerObject(QLatin1String(CaptureRequest::path), QLatin1String(CaptureRequest::interface), this,
                       QDBusConnection::ExportScriptableSlots);
}

void CaptureRequestListener::capture()
{
    // The caller waits for this reply, so it is still on the bus to be asked about.
    QDBusConnectionInterface *busInfo = connection().interface();
    const QDBusReply<uint> uid = busInfo ? busInfo->serviceUid(message().service()) : QDBusReply<uint>();
    if (!uid.isValid() || uid.value() != uint(::getuid())) {
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("capture requests are taken from this user only"));
        return;
    }
    if (onRequest)
        onRequest();
}

void CaptureRequestListener::received(const QDBusMessage &message)
{
    const QString sender = message.service();
    QDBusConnectionInterface *busInfo = QDBusConnection::sessionBus().interface();
    if (!busInfo || sender.isEmpty())
        return;
    // Ask the bus which user sent it; act only on our own.
    auto *watcher = new QDBusPendingCallWatcher(
        busInfo->asyncCall(QStringLiteral("GetConnectionUnixUser"), sender), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError() || reply.value() != uint(::getuid()))
            return;
        if (onRequest)
            onRequest();
    });
}
