// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CaptureRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>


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
