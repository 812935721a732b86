#include "app/AppDelegate.h"
#include "app/CaptureRequest.h"
#include "app/CommandLine.h"
#include "overlay/OverlayController.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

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

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char **argv)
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

    if (!displayAvailable()) {
        printTo(stderr, QStringLiteral("tessel: no display to run on (DISPLAY is not set)\n"));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setApplicationVersion(QString::fromUtf8(build::version));
    QApplication::setDesktopFileName(QStringLiteral("tessel"));
    // A tray program: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);

    if (commandLine.mode == CommandLine::Mode::run && !CaptureRequest::claimSingleInstance()) {
        printTo(stderr, QStringLiteral("Tessel is already running. Use its tray icon, its shortcut or "
                                       "'tessel --capture'.\n"));
        return 1;
    }

    AppDelegate appDelegate(commandLine);
    // Each capture opens its overlay over the frozen screen.
    CaptureBackend backend = appDelegate.captureBackend();
    backend.makeOverlay = &OverlayController::make;
    appDelegate.setCaptureBackend(std::move(backend));
    QTimer::singleShot(0, &appDelegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
