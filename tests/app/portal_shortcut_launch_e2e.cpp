// SPDX-License-Identifier: GPL-3.0-or-later
// The launch sequence of a Wayland session with the shortcut through the GlobalShortcuts
// portal, against a stand-in portal on the test's own session bus that answers when the test
// says so: the program is ready and takes capture requests before the portal has answered,
// and the menu, the shortcut window and the binding follow the answer.
#include "TestPlatform.h"
#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "app/CaptureRequest.h"
#include "app/TrayMenu.h"
#include "platform/wayland/PortalHotKeyGrabber.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>

// One entry of the portal's a(sa{sv}) list of shortcuts, as BindShortcuts answers it.
struct BoundShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(BoundShortcut)

QDBusArgument &operator<<(QDBusArgument &arg, const BoundShortcut &s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, BoundShortcut &s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The portal's object on its own bus connection. Calls arrive on QtDBus's thread and are
// handled on the main thread; the version question is held until answerProbe().
class FakePortal : public QDBusVirtualObject {
public:
    enum class Probe { offers, refuses, silent };

    FakePortal(const QString &name, Probe probe) : name(name), probe(probe)
    {
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        registered = bus.registerVirtualObject(portalPath, this) && bus.registerService(portalService);
    }
    ~FakePortal() override
    {
        bus.unregisterService(portalService);
        bus.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(name);
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        QMetaObject::invokeMethod(&context, [this, message] { handle(message); }, Qt::QueuedConnection);
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    void answerProbe()
    {
        for (const QDBusMessage &get : heldProbes) {
            if (probe == Probe::offers)
                bus.send(get.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            else if (probe == Probe::refuses)
                bus.send(get.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                              QStringLiteral("No such interface \u201corg.freedesktop.portal."
                                                             "GlobalShortcuts\u201d")));
        }
        heldProbes.clear();
    }
    // A press of the bound shortcut, as the desktop reports it.
    void activate()
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("capture") << qulonglong(0)
               << QVariantMap();
        bus.send(signal);
    }

    bool registered = false;
    int probes = 0;
    QList<QDBusMessage> heldProbes;
    QStringList calls; // the GlobalShortcuts methods called, in order
    QString session;

private:
    void handle(const QDBusMessage &message)
    {
        if (message.member() == QLatin1String("Get")) {
            ++probes;
            heldProbes.append(message);
            return;
        }
        if (message.interface() != shortcutsInterface)
            return;
        calls << message.member();
        // The request object's path, from the caller's name and the token it chose.
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("%1/request/%2/%3")
                                    .arg(portalPath, sender, options.value(QStringLiteral("handle_token")).toString());
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        if (message.member() == QLatin1String("CreateSession")) {
            session = QStringLiteral("%1/session/%2/%3")
                          .arg(portalPath, sender, options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), session);
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            // As GNOME's portal answers: the shortcuts bound, each with the key it has.
            qDBusRegisterMetaType<BoundShortcut>();
            qDBusRegisterMetaType<QList<BoundShortcut>>();
            const QList<BoundShortcut> bound{
                {QStringLiteral("capture"), {{QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Shift+Super+2")}}}};
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
        }
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << uint(0) << results;
        bus.send(response);
    }

    // Queued calls die with it: none runs after the portal is gone.
    QObject context;
    QString name;
    Probe probe;
    QDBusConnection bus{QString()};
};

QWidget *shortcutWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Tessel · Phím tắt"))
            return w;
    return nullptr;
}

QPushButton *recordButton(QWidget *window)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text().endsWith(QStringLiteral("  ·  Đổi…")) || b->text().startsWith(QStringLiteral("Bấm tổ hợp")))
            return b;
    return nullptr;
}

// What `tessel --capture` sends.
void sendCaptureRequest()
{
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QLatin1String(CaptureRequest::path), QLatin1String(CaptureRequest::interface),
        QLatin1String(CaptureRequest::member)));
}

const QString setTitle = QStringLiteral("Chụp và ghi chú  (Ctrl+Shift+Super+2)");
const QString unavailableTitle = QStringLiteral("Chụp và ghi chú  (desktop này không cho đặt phím tắt, vào Phím tắt…)");

// The program over the stand-in portal; nothing is grabbed (the alert is kept away).
struct Launch {
    explicit Launch(int probeTimeoutMs)
    {
        QFile::remove(appLogPath());
        platform.hotKeys = [probeTimeoutMs] {
            return std::make_unique<PortalHotKeyGrabber>(QDBusConnection::sessionBus(), probeTimeoutMs);
        };
        platform.grabOne = [this](const ScreenInfo &) {
            ++grabs;
            return Grab();
        };
        app = std::make_unique<AppDelegate>(CommandLine{}, platform);
        CaptureBackend backend = app->captureBackend();
        backend.explainPermission = [] {};
        app->setCaptureBackend(backend);
        app->start();
    }
    QString title() const { return app->trayMenu()->menu()->actions().first()->text(); }

    TestPlatform platform;
    std::atomic<int> grabs{0};
    std::unique_ptr<AppDelegate> app;
};

// A desktop without the portal's global shortcuts, whether it says so or never answers.
struct NoShortcutsCase {
    const char *name;
    FakePortal::Probe probe;
    int probeTimeoutMs;
    const char *logged; // in the log line of the answer
};

class NoShortcuts : public testing::TestWithParam<NoShortcutsCase> {};

TEST_P(NoShortcuts, ReadyAndCapturingAtOnceThenTheMenuAndWindowSayNoShortcutIsPossible)
{
    const NoShortcutsCase c = GetParam();
    FakePortal portal(QStringLiteral("portal-%1").arg(QLatin1String(c.name)), c.probe);
    ASSERT_TRUE(portal.registered);
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    Launch launch(c.probeTimeoutMs);
    ASSERT_TRUE(waitFor([&] { return portal.probes == 1; }, 3000));

    // Before the answer: ready, a capture request is served, the shortcut reads as set and
    // can be recorded.
    EXPECT_TRUE(logText().contains(QStringLiteral(" ready, "))) << logText().toStdString();
    sendCaptureRequest();
    EXPECT_TRUE(waitFor([&] { return launch.grabs == 1; }, 3000));
    EXPECT_EQ(launch.title(), setTitle);
    launch.app->showWindow(QStringLiteral("shortcut"));
    QWidget *window = shortcutWindow();
    ASSERT_NE(window, nullptr);
    QPushButton *record = recordButton(window);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isEnabled());
    record->click();
    EXPECT_TRUE(record->text().startsWith(QStringLiteral("Bấm tổ hợp")));
    EXPECT_FALSE(logText().contains(QStringLiteral("hotkey: no GlobalShortcuts portal")));

    // The answer (or the end of the wait for it).
    portal.answerProbe();
    ASSERT_TRUE(waitFor([&] { return launch.title() == unavailableTitle; }, c.probeTimeoutMs + 3000))
        << launch.title().toStdString();
    EXPECT_FALSE(record->isEnabled()) << "the recording ended";
    EXPECT_EQ(record->text(), QStringLiteral("  Ctrl+Shift+Super+2  ·  Đổi…"));
    const QList<QLineEdit *> fields = window->findChildren<QLineEdit *>();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_TRUE(fields[0]->isVisible());
    EXPECT_EQ(fields[0]->text(), QStringLiteral("bindsym Ctrl+Shift+Mod4+2 exec tessel --capture"));
    EXPECT_TRUE(logText().contains(QStringLiteral("hotkey: no GlobalShortcuts portal (%1").arg(QLatin1String(c.logged))))
        << logText().toStdString();
    EXPECT_TRUE(portal.calls.isEmpty());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

INSTANTIATE_TEST_SUITE_P(Probe, NoShortcuts,
                         testing::Values(NoShortcutsCase{"refuses", FakePortal::Probe::refuses, 10000, "No such"},
                                         NoShortcutsCase{"silent", FakePortal::Probe::silent, 2500, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PortalShortcut, AShortcutAskedForBeforeTheAnswerIsBoundAfterItAndItsPressCaptures)
{
    FakePortal portal(QStringLiteral("portal-offers"), FakePortal::Probe::offers);
    ASSERT_TRUE(portal.registered);
    Launch launch(10000);
    ASSERT_TRUE(waitFor([&] { return portal.probes == 1; }, 3000));
    EXPECT_TRUE(logText().contains(QStringLiteral(" ready, ")));
    EXPECT_TRUE(portal.calls.isEmpty()) << "nothing is bound before the answer";

    portal.answerProbe();
    ASSERT_TRUE(waitFor(
        [&] {
            return logText().contains(QStringLiteral("hotkey registered through the GlobalShortcuts portal"));
        },
        3000))
        << logText().toStdString();
    EXPECT_EQ(portal.calls, (QStringList{QStringLiteral("CreateSession"), QStringLiteral("BindShortcuts")}));
    EXPECT_EQ(launch.title(), setTitle);

    portal.activate();
    EXPECT_TRUE(waitFor([&] { return launch.grabs == 1; }, 3000));
}

} // namespace
