// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the desktop portal as a sandboxed program meets it: owns
// org.freedesktop.portal.Desktop on the session bus with the Screenshot, Background and
// FileChooser interfaces, answers each request by a Response signal on its request object
// (after a short wait, as a portal that shows a dialog does), and prints one line per call:
//   ready
//   screenshot interactive=true|false
//   background autostart=true|false commandline=ARG,ARG
//   savefile name=NAME
//   fake_portal [--screenshot IMAGE.png] [--pick IMAGE.png|cancel] [--background grant|refuse]
//               [--save-dir DIR]
// The screenshot is a copy of IMAGE (the portal leaves its file to the program). An
// interactive one is what the user picked in the desktop's dialog: a copy of the --pick
// IMAGE, or with --pick cancel the dialog closed (response 1); without --pick the portal has
// no dialog and answers as to any other request. SaveFile answers DIR/NAME, as the document
// portal's file of the program's choice.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

namespace {

struct Settings {
    QString screenshot;
    QString pick;
    bool grantBackground = true;
    QString saveDir;
};
Settings settings;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

// The object the interfaces hang on; it answers each request on a path of its own.
class Portal : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    QDBusObjectPath answerLater(const QVariantMap &options, uint code, const QVariantMap &results)
    {
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString token = options.value(QStringLiteral("handle_token"),
                                            QStringLiteral("t%1").arg(QRandomGenerator::global()->generate()))
                                  .toString();
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        QTimer::singleShot(200, this, [path, code, results] {
            QDBusMessage response =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << code << results;
            QDBusConnection::sessionBus().send(response);
        });
        return QDBusObjectPath(path);
    }
};

class ScreenshotAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)
public:
    explicit ScreenshotAdaptor(Portal *portal) : QDBusAbstractAdaptor(portal), portal(portal) {}
    uint version() const { return 2; }
public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options)
    {
        const bool interactive = options.value(QStringLiteral("interactive")).toBool();
        say(QStringLiteral("screenshot interactive=%1").arg(interactive ? QStringLiteral("true") : QStringLiteral("false")));
        const bool picked = interactive && !settings.pick.isEmpty();
        if (picked && settings.pick == QLatin1String("cancel"))
            return portal->answerLater(options, 1, {});
        const QString source = picked ? settings.pick : settings.screenshot;
        if (source.isEmpty())
            return portal->answerLater(options, 2, {});
        const QString copy = QDir::temp().filePath(
            QStringLiteral("fake-portal-%1.png").arg(QRandomGenerator::global()->generate()));
        QFile::copy(source, copy);
        return portal->answerLater(options, 0, {{QStringLiteral("uri"), QUrl::fromLocalFile(copy).toString()}});
    }

private:
    Portal *portal;
};

class BackgroundAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Background")
    Q_PROPERTY(uint version READ version)
public:
    explicit BackgroundAdaptor(Portal *portal) : QDBusAbstractAdaptor(portal), portal(portal) {}
    uint version() const { return 1; }
public slots:
    QDBusObjectPath RequestBackground(const QString &, const QVariantMap &options)
    {
        const bool autostart = options.value(QStringLiteral("autostart")).toBool();
        say(QStringLiteral("background autostart=%1 commandline=%2")
                .arg(autostart ? QStringLiteral("true") : QStringLiteral("false"),
                     options.value(QStringLiteral("commandline")).toStringList().join(QLatin1Char(','))));
        if (!settings.grantBackground)
            return portal->answerLater(options, 0, {{QStringLiteral("background"), false}, {QStringLiteral("autostart"), false}});
        return portal->answerLater(options, 0, {{QStringLiteral("background"), true}, {QStringLiteral("autostart"), autostart}});
    }

private:
    Portal *portal;
};

class FileChooserAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)
public:
    explicit FileChooserAdaptor(Portal *portal) : QDBusAbstractAdaptor(portal), portal(portal) {}
    uint version() const { return 3; }
public slots:
    QDBusObjectPath SaveFile(const QString &, const QString &, const QVariantMap &options)
    {
        const QString name = options.value(QStringLiteral("current_name")).toString();
        say(QStringLiteral("savefile name=") + name);
        if (settings.saveDir.isEmpty() || name.isEmpty())
            return portal->answerLater(options, 1, {});
        const QString uri = QUrl::fromLocalFile(QDir(settings.saveDir).filePath(name)).toString();
        return portal->answerLater(options, 0, {{QStringLiteral("uris"), QStringList{uri}}});
    }

private:
    Portal *portal;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--screenshot"))
            settings.screenshot = args[i + 1];
        else if (args[i] == QLatin1String("--pick"))
            settings.pick = args[i + 1];
        else if (args[i] == QLatin1String("--background"))
            settings.grantBackground = args[i + 1] == QLatin1String("grant");
        else if (args[i] == QLatin1String("--save-dir"))
            settings.saveDir = args[i + 1];
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto *portal = new Portal;
    new ScreenshotAdaptor(portal);
    new BackgroundAdaptor(portal);
    new FileChooserAdaptor(portal);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                            QDBusConnection::ExportAdaptors) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot own org.freedesktop.portal.Desktop: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_portal.moc"
