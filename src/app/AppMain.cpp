// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionPlatform.h"
#include "app/AppMain.h"

#include "app/AppDelegate.h"
#include "app/CaptureRequest.h"
#include "base/SafeText.h"
#include "base/CommandLine.h"
#include "app/InstanceService.h"
#include "base/Language.h"
#include "launcher/CaptureClient.h"
#include "base/Log.h"
#include "base/Preferences.h"
#include "base/Sandbox.h"
#include "notices/NoticeCenter.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/RecognitionService.h"
#include "overlay/OverlayController.h"
#include "platform/Platform.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>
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

// Once quitting has begun the process ends within this time, whatever is still running: a
// worker stuck on a server, a grab tool that does not answer, a destructor that waits, a
// main thread still busy with an export when the signal comes.
constexpr std::chrono::milliseconds quitBound{700};
// The part of it the worker threads get to finish; the rest is for unwinding.
constexpr std::chrono::milliseconds workerBound{450};

// Ends the process when quitting takes longer than quitBound. Its clock starts at the first
// of a termination signal and the event loop's return. The signal handler wakes the
// watchdog's own thread through a pipe, so the bound holds from the signal even while the
// main thread is busy (a quick save of a big picture takes seconds on a slow machine) and
// only sees the quit when that work is done. Disarmed when everything of the run is gone.
class QuitWatchdog {
public:
    QuitWatchdog()
    {
        if (::pipe2(wakePipe, O_CLOEXEC) != 0)
            return;
        // A handler must never block on a full pipe; the reader does block.
        ::fcntl(wakePipe[1], F_SETFL, ::fcntl(wakePipe[1], F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { watch(); });
    }
    ~QuitWatchdog() { disarm(); }
    QuitWatchdog(const QuitWatchdog &) = delete;
    QuitWatchdog &operator=(const QuitWatchdog &) = delete;

    // Quitting has begun; status is what the process ends with when the bound runs out.
    void arm(int status)
    {
        status_ = status;
        wake();
    }
    // From a signal handler: write() only.
    static void armFromSignal() { wake(); }
    void disarm()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            disarmed_ = true;
        }
        done_.notify_all();
        wake(); // the thread may still wait for the start of a quit
        thread_.join();
    }

private:
    static void wake()
    {
        const char byte = 1;
        if (wakePipe[1] >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
        }
    }
    void watch()
    {
        char byte;
        while (::read(wakePipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, quitBound, [this] { return disarmed_; })) {
            appLog(QStringLiteral("quit: still unwinding after %1 ms; ending now").arg(quitBound.count()));
            std::fflush(nullptr);
            ::_exit(status_);
        }
    }

    static inline int wakePipe[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool disarmed_ = false;
    // A signal ends the event loop with 0.
    std::atomic<int> status_{0};
};

// SIGTERM, SIGINT and SIGHUP (the session ending) end the event loop as the quit command
// does, so the program unwinds normally: the overlay and windows close, and a leak checker
// sees the whole run at exit. The handler only writes one byte to a pipe, and one to the
// watchdog's; the main thread does the rest.
int quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
    QuitWatchdog::armFromSignal();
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
        // exit() ends every event loop of the main thread, a dialog's own included.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Qt's X11 plugin ends the process with exit(1) from inside the event loop when the
// connection to the X server breaks (the server died, or the session ended); the log would
// otherwise not say why the program went away.
std::atomic<bool> eventLoopRunning{false};

void logExitFromTheEventLoop()
{
    if (!eventLoopRunning.exchange(false))
        return;
    const QString lost = sessionPlatform().connectionLost();
    appLog(lost.isEmpty() ? QStringLiteral("exiting from inside the event loop") : lost + QStringLiteral("; exiting"));
}

// The application id: the desktop entry's and the icon's name, which desktops match the
// windows to: Wayland's app_id (the desktop file name) and, on X11, the instance part of
// WM_CLASS, which Qt's xcb plugin takes from -name (it takes that argument out again).
constexpr char appId[] = "org.merrow.tessel";

int runApplication(int argc, char **argv, const CommandLine &commandLine, const AppSetup &setup,
                   QuitWatchdog &watchdog)
{
    // In a sandbox the file dialogs are the desktop portal's, whose answers are files the
    // document portal lets the program write (Qt picks that theme itself in a real Flatpak).
    if (Sandbox::flatpak() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    std::vector<char *> qtArgv{argv[0], const_cast<char *>("-name"), const_cast<char *>(appId)};
    qtArgv.insert(qtArgv.end(), argv + 1, argv + argc);
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setApplicationVersion(QString::fromUtf8(build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(appId));
    // Every window's icon, for task bars and window switchers.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tessel.svg")));
    // A tray program: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(app);
    Language::install();

    // One instance per session: a second start asks the running one for the window the
    // command line names, the settings window when it names none (what someone starting an
    // already running tray program from the app grid expects). A start for a capture request
    // (by the bus from the service file, or by `tessel --capture` directly) may lose the
    // race to an instance that was starting at the same time: the request goes to that one,
    // and this one leaves without a window.
    const bool startedForCapture =
        qEnvironmentVariableIsSet("DBUS_STARTER_ADDRESS") || qEnvironmentVariableIsSet("TESSEL_STARTED_FOR_CAPTURE");
    qunsetenv("DBUS_STARTER_ADDRESS");
    qunsetenv("DBUS_STARTER_BUS_TYPE");
    qunsetenv("TESSEL_STARTED_FOR_CAPTURE");
    auto *instance = new InstanceService(&app);
    if (commandLine.mode == CommandLine::Mode::run && !instance->claim()) {
        if (startedForCapture)
            return 0;
        QString error;
        if (!InstanceService::askToShow(commandLine.show.value_or(QStringLiteral("settings")), &error)) {
            // The running instance's error text is not ours: nothing in it may drive the terminal.
            printTo(stderr, QStringLiteral("tessel: %1\n").arg(SafeText::forTerminal(error)));
            return 1;
        }
        return 0;
    }

    // The session's platform, chosen once for the whole run.
    installPlatform(loadPlatform());
    Platform &platform = sessionPlatform();
    // Text reading keeps its engines between captures and gives them back after a minute
    // unused; the languages are asked of the preferences at every reading.
    RecognitionService::Options recognitionOptions;
    recognitionOptions.current = [] {
        return ReadTextCommand::recognizerOptions(Preferences::standard(), Language::current());
    };
    RecognitionService recognition(recognitionOptions);
    QObject::connect(&recognition, &RecognitionService::released, [] {
        appLog(QStringLiteral("read text: engines given back after a minute unused"));
    });
    AppDelegate appDelegate(commandLine, platform);
    // Each capture opens its overlay over the frozen screen.
    CaptureBackend backend = appDelegate.captureBackend();
    backend.makeOverlay = [&platform, &appDelegate, &recognition](const Grab &grab,
                                                                  QScreen *screen) -> std::unique_ptr<CaptureOverlay> {
        // The overlay fills in the rest of its export services; the notification after a
        // save is the program's.
        Exporter::Services services;
        services.saved = appDelegate.saveFeedback();
        auto controller = std::make_unique<OverlayController>(grab, screen, platform, Preferences::standard(),
                                                              std::move(services), &recognition);
        controller->onLongPicture = [&appDelegate](const QImage &picture, const QString &title,
                                                   const QString &note) {
            appDelegate.openLongPicture(picture, title, note);
        };
        controller->onLongProgress = [&appDelegate](bool running, int rows) {
            appDelegate.longCaptureProgress(running, rows);
        };
        return controller;
    };
    appDelegate.setCaptureBackend(std::move(backend));
    if (commandLine.mode == CommandLine::Mode::run)
        appDelegate.setInstanceService(instance);
    if (setup)
        setup(appDelegate);
    QTimer::singleShot(0, &appDelegate, &AppDelegate::start);

    eventLoopRunning = true;
    static const bool exitHandler = std::atexit(logExitFromTheEventLoop) == 0;
    Q_UNUSED(exitHandler);
    const int status = app.exec();
    eventLoopRunning = false;

    // Quitting: nothing may hold the process now. Downloads give up; the grab and the
    // fallback tool end on their own within their time-outs, which may be longer than a quit
    // may take. Work still running after a short wait is left to the end of the process:
    // the application object's destructor would wait for it without a bound.
    watchdog.arm(status);
    NoticeCenter::stopDownloads();
    if (!QThreadPool::globalInstance()->waitForDone(int(workerBound.count()))) {
        appLog(QStringLiteral("quit: background work still running after %1 ms; not waiting for it")
                   .arg(workerBound.count()));
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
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
        printTo(stderr, QStringLiteral("tessel: %1\n%2").arg(SafeText::forTerminal(commandLine.error), CommandLine::usage()));
        return 2;
    case CommandLine::Mode::capture: {
        // The launcher answers a plain `tessel --capture` itself; this is the full client for
        // what it cannot settle and for the command lines it passes on.
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = '\0';
        return CaptureClient::requestCapture(self);
    }
    case CommandLine::Mode::readText: {
        // Needs no display: the image is read from the file, the result printed.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessel"));
        return ReadTextCommand::main(commandLine.readTextFile, Preferences::standard(), Language::current());
    }
    case CommandLine::Mode::run:
    case CommandLine::Mode::selftest:
        break;
    }

    if (!Platform::displayAvailable()) {
        printTo(stderr, QStringLiteral("tessel: no display to run on (DISPLAY is not set)\n"));
        return 1;
    }

    QuitWatchdog watchdog;
    const int status = runApplication(argc, argv, commandLine, setup, watchdog);
    watchdog.disarm();
    return status;
}
