// The capture request over the test's own session bus.
#include "app/CaptureRequest.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Needed because the signal is delivered through this process's event loop, which nothing else
// runs during the test.
bool waitFor(const std::function<bool()> &pred, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

TEST(CaptureRequestTest, ASignalFromASenderThatHasAlreadyGoneStillStartsACapture)
{
    // The listener has to exist before the signal is sent: the bus does not keep signals for those
    // who subscribe later.
    CaptureRequestListener listener;
    ASSERT_TRUE(listener.isListening());
    int requests = 0;
    listener.onRequest = [&] { ++requests; };

    {
        // Like `tessel --capture`: connect, send, disconnect at once.
        QDBusConnection sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("sender"));
        ASSERT_TRUE(sender.isConnected());
        // send only queues the message and does not wait for it to leave the process.
        sender.send(QDBusMessage::createSignal(QLatin1String(CaptureRequest::path),
                                               QLatin1String(CaptureRequest::interface),
                                               QLatin1String(CaptureRequest::member)));
        // A blocking call on the same connection. Its reply shows that the signal queued before it
        // has gone out, so the disconnect below cannot discard it.
        sender.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus.Peer"),
                                                   QStringLiteral("Ping")));
    }
    // Done after the block, when the local QDBusConnection object no longer holds on to the
    // connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
    ASSERT_TRUE(waitFor([&] { return requests == 1; }));

    // Other members of the interface do nothing.
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/x"), QLatin1String(CaptureRequest::interface), QStringLiteral("other")));
    // The object path is /x here and not CaptureRequest::path, yet the request counts: interface
    // and member decide.
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/x"), QLatin1String(CaptureRequest::interface), QLatin1String(CaptureRequest::member)));
    ASSERT_TRUE(waitFor([&] { return requests == 2; }));
}

} // namespace
