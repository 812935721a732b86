// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionPlatform.h"
#include "app/AppMain.h"

#include "app/AppDelegate.h"
#include "app/CaptureRequest.h"
#include "base/SafeText.h"
#include "base/CommandLine.h"
#include "base/HeapPolicy.h"
#include "app/InstanceService.h"
#include "base/Language.h"
#include "launcher/CaptureClient.h"
#include "base/Log.h"
#include "base/Preferences.h"
#include "base/Sandbox.h"
#include "editor/Editors.h"
#include "notices/NoticeCenter.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/RecognitionService.h"
#include "overlay/OverlayController.h"
#include "platform/Platform.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QScopeGuard>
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
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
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

// Every window of the program is painted by Qt's raster engine into shared memory; nothing
// draws with OpenGL. Left to itself Qt still sets up EGL for the first window (on Wayland the
// "wayland-egl" client buffers, on X11 GLX or EGL), which maps Mesa's software renderer and
// LLVM, tens of megabytes, into a program that never uses them. A person's own choice in the
// environment is kept.
constexpr char noBufferIntegration[] = "none";

void preferSoftwareBuffers()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", noBufferIntegration);
        // A compositor that names its own integration (Qt's compositors) would be followed
        // instead of the variable above.
        if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_HW_INTEGRATION"))
            qputenv("QT_WAYLAND_DISABLE_HW_INTEGRATION", "1");
    }
}

// Qt Wayland says once that it found no client buffer integration of the name set above;
// that is what was asked for, so the line is not passed on. Every other message is.
QtMessageHandler qtMessages = nullptr;

void quietenChosenBufferIntegration(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Failed to load client buffer integration")) &&
        message.trimmed().endsWith(QLatin1String(noBufferIntegration)) &&
        qgetenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") == noBufferIntegration)
        return;
    qtMessages(type, context, message);
}

// The application id: the desktop entry's and the icon's name, which desktops match the
// windows to: Wayland's app_id (the desktop file name) and, on X11, the instance part of
// WM_CLASS, which Qt's xcb plugin takes from -name (it takes that argument out again).
constexpr char appId[] = "org.merrow.tessel";

// Writes all of `data` to standard output; false with errno set when it could not.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// `tessel --capture` with options: checked here, then asked of the running instance over
// its Capture1 interface (started first when none runs); waits for the picture with
// --no-edit or --output. The PNG of "--output -" comes back in the reply (a byte array:
// every D-Bus library can read it, and a 4K screen's PNG of 10–30 MB is well within the
// bus's message limit) and goes to standard output, with nothing else there.
int captureWithOptions(CommandLine commandLine, int argc, char **argv)
{
    CaptureOptions options = commandLine.capture;
    options.makePathsAbsolute(QDir::currentPath());
    auto usage = [](const QString &why) {
        printTo(stderr, QStringLiteral("tessel: %1\n").arg(SafeText::forTerminal(why)));
        return 2;
    };
    if (options.output == QLatin1String("-") && ::isatty(STDOUT_FILENO))
        return usage(QStringLiteral("--output - writes a PNG to standard output, which is a terminal here; "
                                    "redirect it to a file or a pipe"));
    if (const QString problem = options.problem(); !problem.isEmpty())
        return usage(problem);
    options.wait = options.noEdit || !options.output.isEmpty();

    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        printTo(stderr, QStringLiteral("tessel: no D-Bus session bus, so no running Tessel can be asked for a capture\n"));
        return 1;
    }
    auto ask = [&](bool autoStart) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(CaptureRequest::serviceName), QLatin1String(CaptureRequest::path),
            QStringLiteral("org.merrow.tessel.Capture1"), QStringLiteral("Capture"));
        call.setArguments({options.toMap()});
        call.setAutoStartService(autoStart);
        // Without waiting, the reply comes as soon as the capture is taken; waiting, after
        // the delay and whatever the user does in the overlay: no time limit of ours then.
        const int timeout = options.wait ? std::numeric_limits<int>::max()
                                         : int(CaptureClient::requestTimeout().count());
        return bus.call(call, QDBus::Block, timeout);
    };
    QDBusMessage reply = ask(true);
    const QString error = reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        error.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) {
        // No instance, and the bus started none: start one directly, then ask it.
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = '\0';
        if (CaptureClient::startInstance(self) != 0)
            return 1;
        reply = ask(false);
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        QString why = reply.errorMessage();
        if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
            name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"))
            why = QStringLiteral("the running Tessel is too old for capture options (restart it)");
        else if (CaptureError::exitStatus(name) == 1)
            why = QStringLiteral("the running Tessel did not take the capture request: ") + (why.isEmpty() ? name : why);
        printTo(stderr, QStringLiteral("tessel: %1\n").arg(SafeText::forTerminal(why)));
        return CaptureError::exitStatus(name);
    }
    const QVariantMap result =
        reply.arguments().isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    if (options.output == QLatin1String("-")) {
        const QByteArray png = result.value(QStringLiteral("png")).toByteArray();
        if (png.isEmpty()) {
            printTo(stderr, QStringLiteral("tessel: the running Tessel sent no picture back\n"));
            return 4;
        }
        if (!writeAll(STDOUT_FILENO, png)) {
            printTo(stderr, QStringLiteral("tessel: cannot write the PNG to standard output: %1\n")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 4;
        }
        return 0;
    }
    // The file written, for scripts that gave a folder.
    if (const QString path = result.value(QStringLiteral("path")).toString(); !path.isEmpty())
        printTo(stdout, SafeText::forTerminal(path) + QLatin1Char('\n'));
    return 0;
}

// `tessel --edit`: the picture, read and checked before anything starts, and how to name it
// to a running instance (its absolute path, or its bytes from standard input).
struct EditRequest {
    QImage picture;
    QString path;      // null for standard input
    QByteArray bytes;  // standard input's
    QString title;
};

// Reads the picture of `tessel --edit FILE` as `tessel --read-text` reads one; a picture that
// cannot be read is one line on stderr (and in the log) and the status 2.
std::optional<EditRequest> readEditRequest(int argc, char **argv, const CommandLine &commandLine, int *status)
{
    // The image readers of the formats Qt loads as plugins (JPEG, WebP) need an application.
    QCoreApplication reading(argc, argv);
    // A decoder's own complaints ("libpng error: Read Error") go to the log: the terminal
    // gets the one line below.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        appLog(QStringLiteral("edit: ") + text);
    });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // libpng prints its errors to stderr itself: while decoding, stderr is the null device.
    const int savedStderr = ::dup(STDERR_FILENO);
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    const auto restoreStderr = qScopeGuard([savedStderr] {
        if (savedStderr >= 0) {
            ::dup2(savedStderr, STDERR_FILENO);
            ::close(savedStderr);
        }
    });
    EditRequest request;
    QString error, source;
    if (commandLine.editFile == QLatin1String("-")) {
        source = QStringLiteral("standard input");
        request.picture = ReadTextCommand::readStandardInput(&request.bytes, &error);
        request.title = Editors::standardInputTitle();
    } else {
        // The running instance is somewhere else: it gets the absolute path.
        request.path = QFileInfo(commandLine.editFile).absoluteFilePath();
        source = commandLine.editFile;
        request.picture = ReadTextCommand::readImageFile(request.path, &error);
        request.title = QFileInfo(request.path).fileName();
    }
    qInstallMessageHandler(previous);
    if (savedStderr >= 0)
        ::dup2(savedStderr, STDERR_FILENO);
    if (request.picture.isNull()) {
        const QString line = ReadTextCommand::failureLine(source, error);
        printTo(stderr, line + QLatin1Char('\n'));
        appLog(QStringLiteral("edit refused: ") + line.mid(int(qstrlen("tessel: "))));
        *status = 2;
        return std::nullopt;
    }
    return request;
}

int runApplication(int argc, char **argv, const CommandLine &commandLine, const AppSetup &setup,
                   QuitWatchdog &watchdog, const std::optional<EditRequest> &edit)
{
    // In a sandbox the file dialogs are the desktop portal's, whose answers are files the
    // document portal lets the program write (Qt picks that theme itself in a real Flatpak).
    if (Sandbox::flatpak() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    preferSoftwareBuffers();
    qtMessages = qInstallMessageHandler(quietenChosenBufferIntegration);
    std::vector<char *> qtArgv{argv[0], const_cast<char *>("-name"), const_cast<char *>(appId)};
    qtArgv.insert(qtArgv.end(), argv + 1, argv + argc);
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setApplicationVersion(QString::fromUtf8(build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(appId));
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
    // A picture for the running instance's editor; with none running, this one becomes the
    // instance and opens it.
    if (commandLine.mode == CommandLine::Mode::edit && edit && !instance->claim()) {
        QString error;
        if (!InstanceService::askToEdit(edit->path, edit->bytes, &error)) {
            printTo(stderr, QStringLiteral("tessel: %1\n").arg(SafeText::forTerminal(error)));
            return 2;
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
    backend.makeSpanningOverlay = [&platform, &appDelegate, &recognition](const QList<Grab> &grabs,
                                                                          const QList<QScreen *> &screens)
        -> std::unique_ptr<CaptureOverlay> {
        Exporter::Services services;
        services.saved = appDelegate.saveFeedback();
        return std::make_unique<OverlayController>(grabs, screens, platform, Preferences::standard(),
                                                   std::move(services), &recognition);
    };
    appDelegate.setCaptureBackend(std::move(backend));
    // Editor windows: their saves are told as a capture's are.
    Exporter::Services editorServices;
    editorServices.saved = appDelegate.saveFeedback();
    appDelegate.setEditors(
        std::make_unique<Editors>(platform, Preferences::standard(), std::move(editorServices), &recognition));
    instance->edit = [&appDelegate](const QImage &picture, const QString &title) {
        appDelegate.editors()->open(picture, title);
    };
    if (commandLine.mode == CommandLine::Mode::run || commandLine.mode == CommandLine::Mode::edit)
        appDelegate.setInstanceService(instance);
    if (setup)
        setup(appDelegate);
    QTimer::singleShot(0, &appDelegate, &AppDelegate::start);
    if (edit)
        QTimer::singleShot(0, &appDelegate, [&appDelegate, &edit] { appDelegate.editors()->open(edit->picture, edit->title); });
    // Every window's icon, for task bars and window switchers: set on the turn after the
    // start, since reading the SVG (its image plugin, the icon engine) costs more than half
    // a millisecond that the ready line need not wait for. Windows shown before it (a
    // --show window) take it then.
    QTimer::singleShot(0, &app, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tessel.svg"))); });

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
    // Before anything allocates or starts a thread.
    HeapPolicy::install();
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
        if (commandLine.captureOptionsGiven) {
            printTo(stderr, QStringLiteral("tessel: %1 (see tessel --help)\n").arg(SafeText::forTerminal(commandLine.error)));
            return 2;
        }
        printTo(stderr, QStringLiteral("tessel: %1\n%2").arg(SafeText::forTerminal(commandLine.error), CommandLine::usage()));
        return 2;
    case CommandLine::Mode::capture: {
        if (commandLine.captureOptionsGiven) {
            ::signal(SIGPIPE, SIG_IGN);
            return captureWithOptions(commandLine, argc, argv);
        }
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
    case CommandLine::Mode::edit:
        break;
    }

    std::optional<EditRequest> edit;
    if (commandLine.mode == CommandLine::Mode::edit) {
        int status = 0;
        edit = readEditRequest(argc, argv, commandLine, &status);
        if (!edit)
            return status;
    }

    if (!Platform::displayAvailable()) {
        printTo(stderr, QStringLiteral("tessel: no display to run on (DISPLAY is not set)\n"));
        return 1;
    }

    QuitWatchdog watchdog;
    const int status = runApplication(argc, argv, commandLine, setup, watchdog, edit);
    watchdog.disarm();
    return status;
}
