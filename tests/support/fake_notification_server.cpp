// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a desktop's notification server: owns org.freedesktop.Notifications on the
// session bus. Prints "ready" once it owns the name and, for each notification,
//   notify ID APP|SUMMARY|BODY|ACTION KEYS|image WxH (or "image none")
// A line "invoke ID KEY" on stdin makes it report that the user chose that action.
// With --markup it says it reads markup in the body ("body-markup"), as most servers do.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

// QtDBus exports the slots and signals under the interface named in the class info and derives
// each D-Bus signature from the C++ parameter types, so unused parameters must stay in place for
// clients' calls to match.
class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    bool markup = false;

public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        QStringList keys;
        // Actions come as a flat list of key and label pairs: default, Open, folder, Show gives
        // the keys default and folder. A last key without a label is dropped.
        for (int i = 0; i + 1 < actions.size(); i += 2)
            keys << actions[i];
        QString image = QStringLiteral("none");
        const QVariant data = hints.value(QStringLiteral("image-data"));
        if (data.canConvert<QDBusArgument>()) {
            const QDBusArgument arg = data.value<QDBusArgument>();
            int w = 0, h = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray bytes;
            arg.beginStructure();
            // The fields must be read in the order in which the sender packed them. The size is
            // reported only when the bytes cover all rows: 2x2 with stride 8 needs 16.
            arg >> w >> h >> stride >> alpha >> bits >> channels >> bytes;
            arg.endStructure();
            if (bytes.size() >= stride * h)
                image = QStringLiteral("%1x%2").arg(w).arg(h);
        }
        const uint id = ++last_;
        std::printf("notify %u %s|%s|%s|%s|image %s\n", id, qPrintable(app), qPrintable(summary), qPrintable(body),
                    qPrintable(keys.join(u',')), qPrintable(image));
        // Output into a pipe is buffered in blocks, so without the flush a waiting test would not
        // see the line yet.
        std::fflush(stdout);
        return id;
    }
    QStringList GetCapabilities()
    {
        QStringList caps{QStringLiteral("actions"), QStringLiteral("body")};
        if (markup)
            caps << QStringLiteral("body-markup");
        return caps;
    }
    void CloseNotification(uint) {}
    // QtDBus returns non-const reference parameters as further output arguments after the return
    // value, so the reply holds four strings.
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

signals:
    void ActionInvoked(uint id, const QString &key);
    void NotificationClosed(uint id, uint reason);

private:
    uint last_ = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Server server;
    server.markup = app.arguments().contains(QStringLiteral("--markup"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so a client that sees the name owned finds the object
    // there.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake notification server: cannot own the name\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        // End of input ends the program, so closing its stdin is enough to stop it.
        if (!std::getline(std::cin, line)) {
            QCoreApplication::quit();
            return;
        }
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        // The line "invoke 3 default" emits ActionInvoked(3, "default"), which the exported signal
        // carries to the bus; lines of another form are ignored.
        if (words.size() == 3 && words[0] == QLatin1String("invoke"))
            emit server.ActionInvoked(words[1].toUInt(), words[2]);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notification_server.moc"
