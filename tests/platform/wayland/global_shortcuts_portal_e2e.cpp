// SPDX-License-Identifier: GPL-3.0-or-later
// The capture shortcut through the GlobalShortcuts portal of KDE under a headless KWin
// (tests/support/wayland-session.sh --compositor kwin). KWin's shortcut daemon stands in
// for the key press: it invokes the shortcut the portal registered, as a press would.

#include "Wait.h"
#include "platform/wayland/GlobalShortcutsPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Invokes every shortcut named `name` that KGlobalAccel holds; how many it found.
int invokeShortcut(const QString &name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.kde.kglobalaccel");
    QDBusMessage list = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
                                                       QStringLiteral("org.kde.KGlobalAccel"),
                                                       QStringLiteral("allComponents"));
    const QDBusMessage reply = bus.call(list);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QList<QDBusObjectPath> components;
    reply.arguments().first().value<QDBusArgument>() >> components;
    int found = 0;
    for (const QDBusObjectPath &component : components) {
        const QString iface = QStringLiteral("org.kde.kglobalaccel.Component");
        const QDBusReply<QStringList> names =
            bus.call(QDBusMessage::createMethodCall(service, component.path(), iface, QStringLiteral("shortcutNames")));
        if (!names.isValid() || !names.value().contains(name))
            continue;
        QDBusMessage invoke = QDBusMessage::createMethodCall(service, component.path(), iface,
                                                             QStringLiteral("invokeShortcut"));
        invoke << name;
        const QDBusMessage done = bus.call(invoke);
        if (done.type() == QDBusMessage::ErrorMessage)
            ADD_FAILURE() << "invokeShortcut: " << done.errorMessage().toStdString();
        ++found;
    }
    return found;
}

TEST(GlobalShortcutsPortal, KdeBindsTheShortcutAndReportsItsActivation)
{
    QObject context;
    std::optional<std::pair<bool, QString>> offered;
    GlobalShortcutsPortal::probe(QDBusConnection::sessionBus(), &context,
                                 [&](bool ok, const QString &why) { offered = {ok, why}; });
    ASSERT_TRUE(waitFor([&] { return offered.has_value(); }, GlobalShortcutsPortal::probeTimeoutMs + 2000));
    ASSERT_TRUE(offered->first) << offered->second.toStdString();
    GlobalShortcutsPortal portal;
    std::optional<std::pair<bool, QString>> bound;
    int activated = 0;
    QObject::connect(&portal, &GlobalShortcutsPortal::bound, [&](bool ok, const QString &why) { bound = {ok, why}; });
    QObject::connect(&portal, &GlobalShortcutsPortal::activated, [&] { ++activated; });
    portal.bind(Shortcut::defaultShortcut(), QStringLiteral("Capture a region"));
    ASSERT_TRUE(waitFor([&] { return bound.has_value(); }, 10000));
    ASSERT_TRUE(bound->first) << bound->second.toStdString();
    EXPECT_TRUE(portal.isBound());

    // The daemon may list the portal's component a moment after the portal has answered.
    int found = 0;
    waitFor([&] { return (found = invokeShortcut(QStringLiteral("capture"))) > 0; }, 5000);
    ASSERT_EQ(found, 1);
    EXPECT_TRUE(waitFor([&] { return activated > 0; }, 10000));
    // (A loaded machine has been seen to deliver one press twice.)
    waitFor([] { return false; }, 300);
    const int pressed = activated;

    // After unbind the desktop's press no longer reaches the program.
    portal.unbind();
    EXPECT_FALSE(portal.isBound());
    invokeShortcut(QStringLiteral("capture"));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(activated, pressed);
}

} // namespace
