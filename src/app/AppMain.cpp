#include "app/AppMain.h"

#include "app/AppDelegate.h"
#include "app/CaptureRequest.h"
#include "app/CommandLine.h"
#include "overlay/OverlayController.h"
#include "platform/Platform.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void printTo(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QStringList rawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// SIGTERM and SIGINT end the event loop as the quit command does, so the program unwinds
// normally: the overlay and windows close, and a leak checker sees the whole run at exit.
// The handler only writes one byte to a pipe; the main thread does the rest.
int quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        while (::read(quitPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int tesselMain(int argc, char **argv, const AppSetup &setup)
{
    // The switches are read before any application object exists, so --help, --version and
    // --capture work without a display.
    const CommandLine commandLine = CommandLine::parse(rawArguments(argc, argv));
    switch (commandLine.mode) {
    case CommandLine::Mode::help:
        printTo(stdout, CommandLine::usage());
        return 0;
    case CommandLine::Mode::version:
        printTo(stdout, QStringLiteral("Tessel %1\n").arg(QString::fromUtf8(build::version)));
        return 0;
    case CommandLine::Mode::usageError:
        printTo(stderr, QStringLiteral("tessel: %1\n%2").arg(commandLine.error, CommandLine::usage()));
        return 2;
    case CommandLine::Mode::capture: {
        QCoreApplication app(argc, argv);
        QString error;
        if (!CaptureRequest::send(&error)) {
            printTo(stderr, QStringLiteral("tessel: %1\n").arg(error));
            return 1;
        }
        return 0;
    }
    case CommandLine::Mode::run:
    case CommandLine::Mode::selftest:
        break;
    }

    if (!Platform::displayAvailable()) {
        printTo(stderr, QStringLiteral("tessel: no display to run on (DISPLAY is not set)\n"));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setApplicationVersion(QString::fromUtf8(build::version));
    QApplication::setDesktopFileName(QStringLiteral("tessel"));
    // A tray program: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(app);

    if (commandLine.mode == CommandLine::Mode::run && !CaptureRequest::claimSingleInstance()) {
        printTo(stderr, QStringLiteral("Tessel is already running. Use its tray icon, its shortcut or "
                                       "'tessel --capture'.\n"));
        return 1;
    }

    // The session's platform, chosen once for the whole run.
    Platform::install(Platform::load());
    AppDelegate appDelegate(commandLine, Platform::current());
    // Each capture opens its overlay over the frozen screen.
    CaptureBackend backend = appDelegate.captureBackend();
    backend.makeOverlay = &OverlayController::make;
    appDelegate.setCaptureBackend(std::move(backend));
    if (setup)
        setup(appDelegate);
    QTimer::singleShot(0, &appDelegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
