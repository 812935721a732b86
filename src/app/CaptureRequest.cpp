#include "app/CaptureRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>


bool CaptureRequest::send(QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no D-Bus session bus: ") + bus.lastError().message();
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(path), QLatin1String(interface),
                                                     QLatin1String(member));
    if (!bus.send(signal)) {
        if (error)
            *error = QStringLiteral("could not send the capture request: ") + bus.lastError().message();
        return false;
    }
    // Make sure the message has left before the process exits.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("/org/freedesktop/DBus"),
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
}

void CaptureRequestListener::received(const QDBusMessage &)
{
    // The session bus admits only connections of the user who owns it, so every sender is
    // one of our own processes. The sender is not asked for its credentials: `tessel
    // --capture` has usually exited by the time the signal arrives, and a lookup would fail.
    if (onRequest)
        onRequest();
}
