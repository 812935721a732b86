// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on the test's virtual X server and session bus: the settings window of
// --show settings, the terms notice of a first launch, and the tray menu on a tray host.
#include "LogLines.h"
#include "QtPrinters.h"
#include "Wait.h"
#include "base/Preferences.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

// The ids of the mapped windows whose title is exactly title.
QList<quint32> windowsTitled(const QString &title)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    p.waitForFinished(5000);
    QList<quint32> ids;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            ids << line.trimmed().toUInt();
    return ids;
}

// What a window manager sends when the user clicks a window's close box.
void clickCloseBox(quint32 window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so the reply says the server has delivered the message. The server closes a
    // client whose socket has hung up without reading what is still in it: a request only
    // flushed before the disconnect is lost whenever the server is slow to read it (a busy
    // machine).
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev)));
    EXPECT_EQ(error, nullptr) << "SendEvent failed: error " << int(error->error_code);
    free(error);
    xcb_disconnect(c);
}

// The program's preferences file, read afresh.
QString configFile()
{
    return Preferences::standard().filePath();
}

std::optional<QString> storedSeenVersion()
{
    Preferences prefs(configFile());
    prefs.sync();
    return prefs.string(PrefKey::legalSeenVersion);
}

const QString settingsTitle = QStringLiteral("Tessel · Cài đặt nâng cao");
const QString termsTitle = QStringLiteral("Tessel · Điều khoản mới");

class WindowsE2E : public testing::Test {
protected:
    QProcess app;
    QProcess watcher;

    void SetUp() override
    {
        QFile::remove(appLogPath());
        QFile::remove(configFile());
    }
    void TearDown() override
    {
        for (QProcess *p : {&app, &watcher}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }
    void launch(const QStringList &args, const QString &lang = QString())
    {
        QFile::remove(appLogPath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!lang.isEmpty())
            env.insert(QStringLiteral("LANG"), lang);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TESSEL_BINARY), args);
        ASSERT_TRUE(app.waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            [] { return logText().contains(QStringLiteral("ready, screen recording granted=")); }, 10000, 25))
            << logText().toStdString();
    }
    void stop()
    {
        app.terminate();
        app.waitForFinished(5000);
    }
};

TEST_F(WindowsE2E, ShowSettingsOpensTheSettingsWindow)
{
    launch({QStringLiteral("--show"), QStringLiteral("settings")});
    EXPECT_TRUE(waitFor([] { return windowsTitled(settingsTitle).size() == 1; }, 5000, 25));
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("tray: ")), 1) << "plain Xvfb has no tray host";
}

TEST_F(WindowsE2E, TermsNoticeComesOnceAndTheCloseBoxAcknowledgesIt)
{
    // Timed from before the start: a busy machine can only make the window come later.
    QElapsedTimer sinceStart;
    sinceStart.start();
    launch({});
    QList<quint32> ids;
    ASSERT_TRUE(waitFor([&] { return (ids = windowsTitled(termsTitle)).size() == 1; }, 5000, 25));
    EXPECT_GE(sinceStart.elapsed(), 1500) << "the notice waits 1.5 s";
    EXPECT_FALSE(storedSeenVersion());

    // One click on the close box.
    clickCloseBox(ids.first());
    EXPECT_TRUE(waitFor([] { return windowsTitled(termsTitle).isEmpty(); }, 5000, 25));
    EXPECT_TRUE(waitFor([] { return storedSeenVersion() == QStringLiteral("1.0"); }, 3000, 25));
    EXPECT_EQ(app.state(), QProcess::Running) << "closing the notice does not end the program";
    stop();

    launch({});
    // Past the notice's moment, and the program's event loop has turned since: it opens the
    // window a second start asks for.
    QThread::msleep(2500);
    QProcess::execute(QStringLiteral(TESSEL_BINARY), {QStringLiteral("--show"), QStringLiteral("about")});
    EXPECT_TRUE(
        waitFor([] { return windowsTitled(QStringLiteral("Giới thiệu Tessel")).size() == 1; }, 5000, 25));
    EXPECT_TRUE(windowsTitled(termsTitle).isEmpty()) << "acknowledged terms are not announced again";
}

// SIGTERM (as at logout) with the notice open: the program ends normally and the terms stay
// unacknowledged, so the notice comes again at the next start.
TEST_F(WindowsE2E, EndingTheProgramWithTheTermsNoticeOpenDoesNotAcknowledgeIt)
{
    launch({});
    ASSERT_TRUE(waitFor([] { return windowsTitled(termsTitle).size() == 1; }, 5000, 25));
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(storedSeenVersion());
    launch({});
    EXPECT_TRUE(waitFor([] { return windowsTitled(termsTitle).size() == 1; }, 5000, 25));
}

// One node of an exported menu (com.canonical.dbusmenu layout).
struct MenuNode {
    int id = 0;
    QVariantMap props;
    QList<MenuNode> children;
};

MenuNode readNode(const QDBusArgument &arg)
{
    MenuNode n;
    arg.beginStructure();
    arg >> n.id >> n.props;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        n.children << readNode(qvariant_cast<QDBusArgument>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return n;
}

class TrayE2E : public WindowsE2E {
protected:
    QString item; // the tray icon's bus name

    void startTrayHost()
    {
        watcher.start(QStringLiteral(FAKE_WATCHER), {});
        ASSERT_TRUE(watcher.waitForStarted(5000));
        ASSERT_TRUE(
            waitFor([this] { return watcher.waitForReadyRead(50) || watcher.canReadLine(); }, 5000, 25));
        ASSERT_EQ(watcher.readLine().trimmed(), QByteArray("ready"));
    }
    void waitForItem()
    {
        ASSERT_TRUE(
            waitFor([this] { return watcher.waitForReadyRead(50) || watcher.canReadLine(); }, 10000, 25));
        const QByteArray line = watcher.readLine().trimmed();
        ASSERT_TRUE(line.startsWith("item ")) << line.toStdString();
        item = QString::fromUtf8(line.mid(5));
    }
    QDBusMessage menuCall(const QString &method, const QVariantList &args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"),
                                                        QStringLiteral("com.canonical.dbusmenu"), method);
        m.setArguments(args);
        return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
    }
    MenuNode layout()
    {
        const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return {};
        return readNode(qvariant_cast<QDBusArgument>(reply.arguments()[1]));
    }
    static QString describe(const MenuNode &n)
    {
        if (n.props.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            return QStringLiteral("---");
        QString s = n.props.value(QStringLiteral("label")).toString();
        if (n.props.value(QStringLiteral("toggle-type")).toString() == QLatin1String("checkmark"))
            s += n.props.value(QStringLiteral("toggle-state")).toInt() == 1 ? QStringLiteral(" [x]")
                                                                            : QStringLiteral(" [ ]");
        if (n.props.contains(QStringLiteral("shortcut")))
            s += QStringLiteral(" (key)");
        return s;
    }
    QStringList visibleItems()
    {
        QStringList rows;
        for (const MenuNode &n : layout().children)
            if (n.props.value(QStringLiteral("visible"), true).toBool())
                rows << describe(n);
        return rows;
    }
    int idOf(const QString &label)
    {
        for (const MenuNode &n : layout().children)
            if (n.props.value(QStringLiteral("label")).toString() == label)
                return n.id;
        return -1;
    }
    void click(int id)
    {
        menuCall(QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                  QVariant::fromValue(uint(0))});
    }
};

TEST_F(TrayE2E, TrayMenuHasItsItemsFollowsAutostartAndRunsItsCommands)
{
    startTrayHost();
    launch({});
    waitForItem();
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("tray: ")), 0) << logText().toStdString();

    const QStringList expected{QStringLiteral("Chụp và ghi chú  (Ctrl+Shift+Super+2)"),
                               QStringLiteral("Mở thư mục ảnh đã lưu"),
                               QStringLiteral("---"),
                               QStringLiteral("Ủng hộ Darvik"),
                               // No notice yet: the bare title, in the interface language.
                               QStringLiteral("Thông báo"),
                               QStringLiteral("Giới thiệu Tessel"),
                               QStringLiteral("---"),
                               QStringLiteral("Ghi chú lên ảnh trong bộ nhớ tạm"),
                               QStringLiteral("Ảnh đã lưu gần đây"),
                               QStringLiteral("Chụp sau…"),
                               QStringLiteral("---"),
                               QStringLiteral("Phím tắt…"),
                               QStringLiteral("Cài đặt nâng cao… (key)"),
                               QStringLiteral("Mở khi đăng nhập [ ]"),
                               QStringLiteral("---"),
                               QStringLiteral("Thoát (key)")};
    EXPECT_EQ(visibleItems(), expected);

    // Switched on elsewhere: the mark follows when the menu next opens.
    const QString autostart = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                              QStringLiteral("/autostart");
    QDir().mkpath(autostart);
    QFile entry(autostart + QStringLiteral("/tessel.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=tessel\n");
    entry.close();
    menuCall(QStringLiteral("AboutToShow"), {0});
    EXPECT_TRUE(
        waitFor([this] { return visibleItems().contains(QStringLiteral("Mở khi đăng nhập [x]")); }, 3000, 25))
        << visibleItems().join(QLatin1Char('|')).toStdString();

    // The item switches it off again: the entry goes.
    click(idOf(QStringLiteral("Mở khi đăng nhập")));
    EXPECT_TRUE(waitFor([&] { return !entry.exists(); }, 3000, 25));

    click(idOf(QStringLiteral("Cài đặt nâng cao…")));
    EXPECT_TRUE(waitFor([] { return windowsTitled(settingsTitle).size() == 1; }, 5000, 25));

    click(idOf(QStringLiteral("Thoát")));
    ASSERT_TRUE(app.waitForFinished(5000)) << "Thoát ends the program";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// The program under an English locale: its tray menu, as the tray host reads it, is English.
TEST_F(TrayE2E, UnderAnEnglishLocaleTheMenuIsEnglish)
{
    startTrayHost();
    launch({}, QStringLiteral("en_US.UTF-8"));
    waitForItem();
    const QStringList expected{QStringLiteral("Capture and annotate  (Ctrl+Shift+Super+2)"),
                               QStringLiteral("Open the saved pictures folder"),
                               QStringLiteral("---"),
                               QStringLiteral("Support Darvik"),
                               QStringLiteral("Notices"),
                               QStringLiteral("About Tessel"),
                               QStringLiteral("---"),
                               QStringLiteral("Edit the picture on the clipboard"),
                               QStringLiteral("Recent captures"),
                               QStringLiteral("Capture in…"),
                               QStringLiteral("---"),
                               QStringLiteral("Shortcut…"),
                               QStringLiteral("Advanced settings… (key)"),
                               QStringLiteral("Open at login [ ]"),
                               QStringLiteral("---"),
                               QStringLiteral("Quit (key)")};
    EXPECT_EQ(visibleItems(), expected);
}

// A panel that starts after the program, and one that restarts: the icon registers with
// each new watcher, and its menu, read over D-Bus, carries every item, the donation entry as
// a plain item that opens the donation window.
TEST_F(TrayE2E, IconComesWhenTheTrayHostStartsLaterAndAfterItRestarts)
{
    launch({});
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("tray: ")), 1) << "one line says how to reach the program";
    startTrayHost();
    waitForItem();

    QStringList labels;
    for (const MenuNode &n : layout().children)
        if (n.props.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
            labels << n.props.value(QStringLiteral("label")).toString();
    for (const QString &label :
         {QStringLiteral("Mở thư mục ảnh đã lưu"), QStringLiteral("Ủng hộ Darvik"), QStringLiteral("Giới thiệu Tessel"),
          QStringLiteral("Phím tắt…"), QStringLiteral("Cài đặt nâng cao…"), QStringLiteral("Mở khi đăng nhập"),
          QStringLiteral("Thoát")})
        EXPECT_TRUE(labels.contains(label)) << label.toStdString() << " in " << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.first().startsWith(QStringLiteral("Chụp và ghi chú  ("))) << labels.first().toStdString();
    for (const MenuNode &n : layout().children) {
        if (n.props.value(QStringLiteral("label")).toString() == QLatin1String("Ủng hộ Darvik")) {
            EXPECT_FALSE(n.props.contains(QStringLiteral("children-display"))) << "a plain item, no submenu";
        }
    }

    click(idOf(QStringLiteral("Ủng hộ Darvik")));
    EXPECT_TRUE(waitFor([] { return windowsTitled(QStringLiteral("Ủng hộ Darvik")).size() == 1; }, 5000, 25));

    // The panel restarts: the watcher goes, a new one comes.
    watcher.terminate();
    ASSERT_TRUE(watcher.waitForFinished(3000));
    startTrayHost();
    waitForItem();
    EXPECT_FALSE(layout().children.isEmpty()) << "the menu answers on the item registered again";
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
