// SPDX-License-Identifier: GPL-3.0-or-later
// The capture request over the test's own session bus.
#include "Wait.h"
#include "app/CaptureRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

namespace {

// Sends capture signals over a real session bus and counts the listener's callbacks. The first
// comes from a separate connection that is closed before the test starts waiting, the next two
// from the process's own connection, one of them with another member.
TEST(CaptureRequestTest, ASignalFromASenderThatHasAlreadyGoneStillStartsACapture)
{
    CaptureRequestListener listener;
    ASSERT_TRUE(listener.isListening());
    int requests = 0;
    listener.onRequest = [&] { ++requests; };

    {
        // Like `tessel --capture`: connect, send, disconnect at once.
        QDBusConnection sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("sender"));
        ASSERT_TRUE(sender.isConnected());
        sender.send(QDBusMessage::createSignal(QLatin1String(CaptureRequest::path),
                                               QLatin1String(CaptureRequest::interface),
                                               QLatin1String(CaptureRequest::member)));
        // send() does not wait for delivery, but this blocking Ping does: the bus handles a
        // connection's messages in order, so its reply means the signal was taken before the
        // connection closes.
        sender.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus.Peer"),
                                                   QStringLiteral("Ping")));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
    ASSERT_TRUE(waitFor([&] { return requests == 1; }, 3000));

    // Other members of the interface do nothing.
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/x"), QLatin1String(CaptureRequest::interface), QStringLiteral("other")));
    // The path is /x again, so the member alone tells this signal from the one before.
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/x"), QLatin1String(CaptureRequest::interface), QLatin1String(CaptureRequest::member)));
    ASSERT_TRUE(waitFor([&] { return requests == 2; }, 3000));
}

} // namespace
