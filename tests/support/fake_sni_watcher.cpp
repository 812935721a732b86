// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a desktop's tray host: owns org.kde.StatusNotifierWatcher on the session
// bus and says a host is registered, so programs show their tray icon. Prints "ready" once
// it owns the name and "item SERVICE" for each icon that registers. Clicks as a host that
// draws no D-Bus menus makes them (swaybar), one command a line on stdin, on the last item
// registered: "activate X Y" (a left click: Activate) and "context X Y" (a right click:
// ContextMenu); each answered "called" or "error NAME".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        // An item may register by object path; its bus name is then the caller's.
        const QString name = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        items_ << name;
        std::printf("item %s\n", qPrintable(name));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "fake watcher: cannot own the watcher name\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        line[n] = 0;
        for (const QString &command : QString::fromUtf8(line).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString method = words.value(0) == QLatin1String("activate")  ? QStringLiteral("Activate")
                                   : words.value(0) == QLatin1String("context") ? QStringLiteral("ContextMenu")
                                                                                 : QString();
            if (method.isEmpty() || watcher.items().isEmpty()) {
                std::printf("error %s\n", method.isEmpty() ? "unknown command" : "no item");
                std::fflush(stdout);
                continue;
            }
            QDBusMessage call = QDBusMessage::createMethodCall(watcher.items().last(), QStringLiteral("/StatusNotifierItem"),
                                                               QStringLiteral("org.kde.StatusNotifierItem"), method);
            call << words.value(1).toInt() << words.value(2).toInt();
            const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage)
                std::printf("called\n");
            else
                std::printf("error %s\n", qPrintable(reply.errorName()));
            std::fflush(stdout);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_sni_watcher.moc"
