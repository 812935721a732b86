// SPDX-License-Identifier: GPL-3.0-or-later
// A pointer and keyboard for tests on GNOME Shell (tests/support/gnome-session.sh), through
// mutter's RemoteDesktop API: one remote desktop session with a screen cast stream per
// monitor (absolute motion is given in a stream's monitor), held for the whole test. It
// takes the commands of InputCommands.h, each answered once mutter took it; extent is
// accepted and ignored (the monitors come from TESSEL_GNOME_MONITORS).
// Mutter drops the first key event of a session and loses pointer events sent right after
// the session starts, so the session is warmed up before the first "ok".

#include "InputCommands.h"
#include "SessionOutputs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QRect>
#include <QThread>
#include <QVariantMap>

#include <cstdio>
#include <iostream>
#include <vector>

namespace {

const QString mutterRd = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString mutterSc = QStringLiteral("org.gnome.Mutter.ScreenCast");

struct Monitor {
    QString connector;
    QRect layout;
    QString stream;
};

QDBusMessage call(const QString &service, const QString &path, const QString &iface, const QString &method,
                  const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, method);
    m.setArguments(args);
    QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        std::fprintf(stderr, "gnome_input: %s: %s\n", qPrintable(method), qPrintable(reply.errorMessage()));
    return reply;
}

std::vector<Monitor> monitors()
{
    std::vector<Monitor> found;
    for (const SessionOutput &output : parseSessionOutputs(qEnvironmentVariable("TESSEL_GNOME_MONITORS")))
        found.push_back({output.name, output.layout, {}});
    return found;
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<Monitor> screens = monitors();
    if (screens.empty()) {
        std::fprintf(stderr, "gnome_input: no TESSEL_GNOME_MONITORS (run under gnome-session.sh)\n");
        return 2;
    }

    QDBusMessage reply = call(mutterRd, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), mutterRd,
                              QStringLiteral("CreateSession"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 1;
    const QString session = reply.arguments().value(0).value<QDBusObjectPath>().path();
    const QString sessionIface = mutterRd + QStringLiteral(".Session");
    QDBusMessage idCall = QDBusMessage::createMethodCall(mutterRd, session, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    idCall << sessionIface << QStringLiteral("SessionId");
    const QString sessionId = QDBusConnection::sessionBus().call(idCall).arguments().value(0).value<QDBusVariant>()
                                  .variant().toString();

    reply = call(mutterSc, QStringLiteral("/org/gnome/Mutter/ScreenCast"), mutterSc, QStringLiteral("CreateSession"),
                 {QVariantMap{{QStringLiteral("remote-desktop-session-id"), sessionId}}});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 1;
    const QString cast = reply.arguments().value(0).value<QDBusObjectPath>().path();
    for (Monitor &m : screens) {
        reply = call(mutterSc, cast, mutterSc + QStringLiteral(".Session"), QStringLiteral("RecordMonitor"),
                     {m.connector, QVariantMap()});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return 1;
        m.stream = reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    if (call(mutterRd, session, sessionIface, QStringLiteral("Start")).type() != QDBusMessage::ReplyMessage)
        return 1;

    const auto key = [&](uint code, bool pressed) {
        return call(mutterRd, session, sessionIface, QStringLiteral("NotifyKeyboardKeycode"), {code, pressed}).type() ==
               QDBusMessage::ReplyMessage;
    };
    const auto button = [&](bool pressed) {
        // BTN_LEFT
        return call(mutterRd, session, sessionIface, QStringLiteral("NotifyPointerButton"), {272, pressed}).type() ==
               QDBusMessage::ReplyMessage;
    };
    const auto move = [&](double x, double y) {
        const Monitor *on = &screens.front();
        for (const Monitor &m : screens)
            if (m.layout.contains(int(x), int(y)))
                on = &m;
        return call(mutterRd, session, sessionIface, QStringLiteral("NotifyPointerMotionAbsolute"),
                    {on->stream, x - on->layout.x(), y - on->layout.y()})
                   .type() == QDBusMessage::ReplyMessage;
    };

    // The warm-up: a Shift tap (the dropped first key) and a first, slow pointer motion.
    sleepMs(100);
    key(42, true);
    key(42, false);
    sleepMs(100);
    move(screens.front().layout.x() + 1, screens.front().layout.y() + 1);
    sleepMs(100);

    InputDevice device;
    device.extent = [](int, int) {};
    device.move = move;
    device.button = button;
    device.key = key;
    device.wheel = [&](int notches) {
        // Axis 0: vertical; positive steps scroll down.
        return call(mutterRd, session, sessionIface, QStringLiteral("NotifyPointerAxisDiscrete"), {0u, notches}).type() ==
               QDBusMessage::ReplyMessage;
    };
    device.settle = [] {
        // Mutter takes the call and processes the event on its next frame.
        sleepMs(20);
        return true;
    };
    runInputCommands(std::cin, std::cout, device);
    call(mutterRd, session, sessionIface, QStringLiteral("Stop"));
    return 0;
}
