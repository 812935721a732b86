// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandPlatform.h"

#include "base/Log.h"
#include "base/Sandbox.h"
#include "base/SystemPackages.h"
#include "platform/FallbackGrab.h"
#include "platform/ScreenshotPortal.h"
#include "platform/wayland/WaylandScreencopy.h"
#include "platform/SystemClipboard.h"
#include "platform/NullPlatform.h"
#include "platform/wayland/PortalHotKeyGrabber.h"
#include "platform/wayland/WaylandAdvice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <memory>
#include <optional>

namespace {

// Whether the session's desktop portal offers the Screenshot call.
bool portalOffersScreenshot()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no portal to ask, and the blocking call below is skipped.
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Reading the interface's `version` property shows whether the portal has the interface
    // without taking a screenshot. Only the kind of reply counts; the number itself is not looked
    // at.
    get << QStringLiteral("org.freedesktop.portal.Screenshot") << QStringLiteral("version");
    // Blocks the calling thread for up to 5 s, as the call may first have to start the portal. An
    // error reply and a timeout both count as "not offered".
    return bus.call(get, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace

WaylandPlatform::WaylandPlatform() = default;
WaylandPlatform::~WaylandPlatform() = default;

QList<QScreen *> WaylandPlatform::captureScreens() const
{
    return QGuiApplication::screens();
}

// The first call decides and the rest return the stored path, so the probing, which can block on
// the portal, happens once. Screencopy comes first, the portal is asked only where screencopy is
// ruled out, and a portal that did not answer in time leaves the path at none.
WaylandPlatform::GrabPath WaylandPlatform::grabPath() const
{
    if (path != GrabPath::unknown)
        return path;
    QString why;
    if (Sandbox::flatpak()) {
        // A sandbox reaches the screen through the portal only (another client's pixels
        // over screencopy are what it is there to keep away).
        why = QStringLiteral("not used in a sandbox");
        screencopyMissing = why;
        path = portalOffersScreenshot() ? GrabPath::portal : GrabPath::none;
    } else if (WaylandScreencopy::available(&why)) {
        path = GrabPath::screencopy;
    } else {
        // Kept beyond this call because grab() reports the reason again each time it finds no way
        // to capture.
        screencopyMissing = why;
        path = portalOffersScreenshot() ? GrabPath::portal : GrabPath::none;
    }
    // Indexed by the number of the enumerator, so the names have to stand in the order in which
    // GrabPath declares its values.
    static const char *const names[] = {"unknown", "screencopy", "Screenshot portal", "none"};
    appLog(QStringLiteral("grab path: %1%2")
               .arg(QLatin1String(names[int(path)]),
                    path == GrabPath::screencopy ? QString() : QStringLiteral(" (screencopy: %1)").arg(why)));
    return path;
}

// On the portal path this means only that the latest grab was not refused, not that permission is
// known to exist. A refusal turns it false until the next grab() clears the flag and asks again.
bool WaylandPlatform::screenRecordingGranted() const
{
    const GrabPath found = grabPath();
    return found == GrabPath::screencopy || (found == GrabPath::portal && !portalRefused);
}

// Finds the path ahead of time, so that the portal question, which may block for seconds, does not
// delay the first capture.
void WaylandPlatform::warmUp()
{
    grabPath();
}

void WaylandPlatform::grab(const QList<ScreenInfo> &screens, GrabDone done)
{
    // These three describe one attempt. fallbackGrab() adds to them and grabFailureAdvice() reads
    // them afterwards, so they are cleared here and must not be cleared in the fallback, which
    // would lose why the first way failed.
    failures.clear();
    portalRefused = false;
    grimMissing = false;
    QElapsedTimer timer;
    timer.start();
    switch (grabPath()) {
    case GrabPath::screencopy: {
        // The capture runs on a pool thread to keep the interface responsive. The worker touches
        // no member; it only carries `this` along for the queued call, so the platform has to
        // outlive a grab in progress.
        QThreadPool::globalInstance()->start([this, screens, done = std::move(done), timer] {
            WaylandScreencopy::Result result = WaylandScreencopy::grab(screens);
            // Queued to the application object's thread: `failures` is changed and `done` is
            // called there, never on the pool thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, result = std::move(result), done, timer, count = screens.size()] {
                    QList<Grab> grabs;
                    // Images are passed on even when the result carries an error; the error is
                    // only recorded and logged.
                    for (const QImage &image : result.images)
                        grabs.append(Grab(image));
                    if (result.error.isEmpty()) {
                        appLog(QStringLiteral("grab: screencopy, %1 outputs in %2 ms").arg(count).arg(timer.elapsed()));
                    } else {
                        failures.append(QStringLiteral("screencopy: ") + result.error);
                        appLog(QStringLiteral("grab: screencopy failed: ") + result.error);
                    }
                    done(std::move(grabs));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    case GrabPath::portal: {
        // Made on first use and kept; chooseWindow() uses the same object.
        if (!portal)
            portal = std::make_unique<ScreenshotPortal>();
        appLog(QStringLiteral("grab: asking the Screenshot portal"));
        // Long enough for a person to answer the desktop's question.
        int answerWithinMs = 20000;
#ifdef TESSEL_TEST_HOOKS
        // An unset, non-numeric or zero variable reads as 0 and leaves the 20 s in place.
        if (const int ms = qEnvironmentVariableIntValue("TESSEL_TEST_PORTAL_TIMEOUT_MS"); ms > 0)
            answerWithinMs = ms;
#endif
        portal->request([this, screens, done = std::move(done), timer](ScreenshotPortal::Result result) {
            QList<Grab> grabs;
            if (result.error.isEmpty()) {
                appLog(QStringLiteral("grab: Screenshot portal, %1 screens in %2 ms").arg(screens.size()).arg(timer.elapsed()));
                // The portal delivers one picture for the whole desktop, and the cut makes the
                // grabs of the single screens from it.
                for (const QImage &part : ScreenshotPortal::cut(result.image, screens, ScreenshotPortal::sessionScreens()))
                    grabs.append(Grab(part));
            } else {
                // A question nobody answered counts as a refusal, so the advice speaks of
                // permission instead of a broken portal. It is recognised by the words "no answer"
                // in the error, so rewording that message in ScreenshotPortal would change the
                // advice given here.
                portalRefused = result.refused || result.error.contains(QLatin1String("no answer"));
                failures.append(result.error);
                appLog(QStringLiteral("grab: ") + result.error);
                // Fills the list with default-made grabs, so `done` still gets one entry for each
                // screen.
                grabs.resize(screens.size());
            }
            done(std::move(grabs));
        }, answerWithinMs);
        return;
    }
    // grabPath() sets a path in each of its branches and so does not return `unknown`; the label
    // completes the switch.
    case GrabPath::unknown:
    case GrabPath::none:
        // grabFailureAdvice() joins the entries, so in a sandbox without the portal call the alert
        // reads "screencopy: not used in a sandbox; the desktop portal offers no Screenshot call".
        failures.append(QStringLiteral("screencopy: ") + screencopyMissing);
        failures.append(QStringLiteral("the desktop portal offers no Screenshot call"));
        appLog(QStringLiteral("grab: no screencopy (%1) and no Screenshot portal").arg(screencopyMissing));
        answerLater(screens.size(), std::move(done));
        return;
    }
}

// The flags passed are fixed because the portal path is already established. With screencopy given
// as false, only a name in XDG_CURRENT_DESKTOP can yield wlroots, so a desktop with an unknown
// name is offered the choice.
bool WaylandPlatform::offersWindowChoice() const
{
    return grabPath() == GrabPath::portal &&
           WaylandAdvice::desktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), false, true) !=
               WaylandAdvice::Desktop::wlroots;
}

void WaylandPlatform::chooseWindow(std::function<void(ChosenPicture)> done)
{
    // Tested again here, so a caller that did not ask first gets the base class's way of choosing.
    if (!offersWindowChoice()) {
        Platform::chooseWindow(std::move(done));
        return;
    }
    if (!portal)
        portal = std::make_unique<ScreenshotPortal>();
    appLog(QStringLiteral("grab: asking the Screenshot portal to let the user choose a window"));
    // The user looks for the window in the desktop's dialog: longer than a plain request.
    int answerWithinMs = 300000;
#ifdef TESSEL_TEST_HOOKS
    if (const int ms = qEnvironmentVariableIntValue("TESSEL_TEST_PORTAL_TIMEOUT_MS"); ms > 0)
        answerWithinMs = ms;
#endif
    QElapsedTimer timer;
    timer.start();
    // The answer leaves `failures` and `portalRefused` alone: a cancelled choice does not make
    // screenRecordingGranted() false. Cancelling is reported apart from the error text, so the
    // caller can tell it from a failure.
    portal->request(
        [done = std::move(done), timer](ScreenshotPortal::Result result) {
            if (!result.error.isEmpty()) {
                appLog(QStringLiteral("grab: ") + result.error);
                done({QImage(), result.cancelled, result.error});
                return;
            }
            // RGB32 drops any transparency. A ratio of 1 makes the logical size equal the pixel
            // size; at a ratio of 2, a picture of 1600x1200 would be laid out as 800x600.
            QImage image = result.image.convertToFormat(QImage::Format_RGB32);
            image.setDevicePixelRatio(1);
            appLog(QStringLiteral("grab: Screenshot portal, the chosen %1x%2 picture in %3 ms")
                       .arg(image.width())
                       .arg(image.height())
                       .arg(timer.elapsed()));
            done({image, false, QString()});
        },
        answerWithinMs, true);
}

void WaylandPlatform::fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done)
{
    if (Sandbox::flatpak()) {
        // No screenshot tool of the system runs in the sandbox.
        appLog(QStringLiteral("grab: no fallback tool in the sandbox"));
        answerLater(screens.size(), std::move(done));
        return;
    }
    // The flag changes the advice only on the screencopy path; on the portal path
    // grabFailureAdvice() does not look at it, though the entry in `failures` still reaches the
    // text.
    if (QStandardPaths::findExecutable(QStringLiteral("grim")).isEmpty()) {
        grimMissing = true;
        failures.append(QStringLiteral("grim is not installed"));
        appLog(QStringLiteral("grab: grim is not installed"));
        answerLater(screens.size(), std::move(done));
        return;
    }
    // The function for a single screen captures nothing, so work off the main thread has no access
    // to the platform's members; they are touched in the second function.
    grabEachOffMainThread(
        screens,
        [](const ScreenInfo &screen) {
            return Grab(FallbackGrab::screencapture(FallbackCommand::Tool::grim, screen));
        },
        [this, done = std::move(done)](QList<Grab> grabs) {
            // One picture is enough to count as success. With two screens and one null grab,
            // nothing is added to `failures`, and the null entry goes to `done` with the other.
            bool any = false;
            for (const Grab &g : grabs)
                any = any || !g.isNull();
            if (any)
                appLog(QStringLiteral("grab: grim"));
            else
                failures.append(QStringLiteral("grim failed"));
            done(std::move(grabs));
        });
}

// Builds a line for a shell. The double quotes carry the single ones through to gdbus, which reads
// an array holding one string. An empty id is written as '' because leaving it out would make the
// call one argument short.
QString WaylandPlatform::permissionCommand(const QString &appId)
{
    // The permission store keys a program outside a sandbox by the empty id, one inside by
    // its application id.
    return QStringLiteral("gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
                          "--object-path /org/freedesktop/impl/portal/PermissionStore "
                          "--method org.freedesktop.impl.portal.PermissionStore.SetPermission "
                          "screenshot true screenshot %1 \"['yes']\"")
        .arg(appId.isEmpty() ? QStringLiteral("''") : appId);
}

Platform::GrabAdvice WaylandPlatform::grabFailureAdvice() const
{
    // What the user can do on this desktop, by what failed.
    WaylandAdvice::Facts facts;
    // A refusal is tested first, since it happens on the portal path and would otherwise be
    // reported as portalFailed. `path` is read as it stands, without probing: if none was ever
    // looked for, the result is noWay.
    if (portalRefused)
        facts.failure = WaylandAdvice::Failure::portalRefused;
    else if (path == GrabPath::screencopy)
        facts.failure = grimMissing ? WaylandAdvice::Failure::grimMissing : WaylandAdvice::Failure::screencopyFailed;
    else if (path == GrabPath::portal)
        facts.failure = WaylandAdvice::Failure::portalFailed;
    else
        facts.failure = WaylandAdvice::Failure::noWay;
    // With a path of none both flags are false, so a desktop with an unknown name is taken for
    // weston's kind. On the screencopy path the portal flag does not matter, because desktop()
    // tests screencopy first.
    facts.desktop = WaylandAdvice::desktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), path == GrabPath::screencopy,
                                           path == GrabPath::portal);
    facts.tried = failures.join(QStringLiteral("; "));
    facts.permissionCommand = permissionCommand(Sandbox::current().appId);
    facts.grimInstall =
        SystemPackages::installCommand(SystemPackages::family(), {SystemPackages::grim(SystemPackages::family())});
    return WaylandAdvice::advise(facts);
}

// The grabber asks over the session bus as soon as it is made, and its default limit of -1 becomes
// the probe's 10000 ms. A grab() before the answer returns 0 and is bound once the portal is known
// to be there.
std::unique_ptr<HotKeyGrabber> WaylandPlatform::makeHotKeyGrabber()
{
    // Whether the desktop offers the GlobalShortcuts portal is answered later.
    return std::make_unique<PortalHotKeyGrabber>();
}

void WaylandPlatform::installKeyNames()
{
    // No keymap reaches a client before it has keyboard focus: keys are named as on a US
    // keyboard.
    Shortcut::setKeyTranslator({});
}

void WaylandPlatform::showOverlay(QWidget &window, QScreen *screen, quint32)
{
    // A full-screen window lands on the output named in its full-screen request, which Qt
    // takes from the window's screen; a geometry off that screen would move it back.
    if (screen) {
        // Both calls come before showFullScreen(), so the request already names the right output.
        // A null `screen` leaves the window on the screen it has.
        window.setScreen(screen);
        window.setGeometry(screen->geometry());
    }
    window.showFullScreen();
    window.raise();
    window.activateWindow();
}

namespace {

// One wl_surface.frame request, answered once.
struct PresentedWait {
    std::function<void()> done;
    wl_callback *callback = nullptr;
    QTimer *limit = nullptr;

    // Reached from the compositor's answer or from the time limit. It frees the object, so neither
    // caller may touch the wait afterwards.
    void finish()
    {
        // The client has to destroy the callback even after it was answered. On a timeout this
        // also keeps a late answer from reaching the listener with a pointer to the freed wait.
        if (callback)
            wl_callback_destroy(callback);
        callback = nullptr;
        // Moved to a local because `delete this` destroys the member. The call comes last, when no
        // member is needed any more, so it may start another wait.
        std::function<void()> call = std::move(done);
        done = nullptr;
        // Deleted later, not at once, because this may be running inside the timer's own timeout
        // signal.
        if (limit)
            limit->deleteLater();
        delete this;
        if (call)
            call();
    }
};

// `data` is the wait handed to wl_callback_add_listener(); the time the compositor sends is not
// used.
void presentedDone(void *data, wl_callback *, uint32_t)
{
    static_cast<PresentedWait *>(data)->finish();
}

// libwayland keeps the pointer to this table and does not copy it, so it has to outlive every
// pending callback.
const wl_callback_listener presentedListener = {presentedDone};

} // namespace

void WaylandPlatform::whenPresented(QWidget &window, std::function<void()> done)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    // Null until the window has its native window, so the overlay has to be shown before this is
    // called.
    QWindow *handle = window.windowHandle();
    auto *surface = native && handle
                        ? static_cast<wl_surface *>(native->nativeResourceForWindow("surface", handle))
                        : nullptr;
    if (!surface) {
        appLog(QStringLiteral("overlay: no Wayland surface to wait on; shown without its frame"));
        // Called before whenPresented() returns, unlike the other endings, so the caller must be
        // ready for `done` at once.
        done();
        return;
    }
    // The callback rides on the surface's next commit, whether Qt's first buffer or this empty
    // one; the compositor answers it when it has drawn the surface with a buffer.
    auto *wait = new PresentedWait{std::move(done)};
    wait->callback = wl_surface_frame(surface);
    // Attached before anything is sent or dispatched, so the answer cannot arrive without a
    // listener.
    wl_callback_add_listener(wait->callback, &presentedListener, wait);
    wl_surface_commit(surface);
    // A compositor that never draws the window (it went meanwhile) must not leave the
    // capture waiting.
    wait->limit = new QTimer;
    // The timer has no parent; finish() is what frees it, and the connection goes with it because
    // the timer is also its context.
    wait->limit->setSingleShot(true);
    QObject::connect(wait->limit, &QTimer::timeout, wait->limit, [wait] {
        appLog(QStringLiteral("overlay: no frame from the compositor within 2 s"));
        wait->finish();
    });
    wait->limit->start(2000);
    // Requests wait in the client's buffer. Flushing sends them now instead of at the event loop's
    // next flush.
    if (auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")))
        wl_display_flush(display);
}

bool WaylandPlatform::overlayHasKeyboard(const QWidget &window, bool) const
{
    return window.isActiveWindow();
}

namespace {

// Runs wl-paste with `args` (fixed by the program, never from outside); `done` gets its
// standard output, or nothing and why, within three seconds.
void runWlPaste(const QStringList &args, std::function<void(std::optional<QByteArray>, QString)> done)
{
    // Normally end() deletes the process; the parent covers a program that quits while wl-paste is
    // still running. The timer is a child of the process and goes with it.
    auto *process = new QProcess(QCoreApplication::instance());
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    // Each signal handler below copies `end`, but they share this one function. Whichever comes
    // first empties it, and the later ones find it empty.
    auto finish = std::make_shared<std::function<void(std::optional<QByteArray>, QString)>>(std::move(done));
    const auto end = [process, finish](std::optional<QByteArray> out, const QString &why) {
        if (!*finish)
            return;
        // Emptied before the call, so nothing that happens during `call` can answer a second time.
        // A killed process still reports its end afterwards, and that report stops at the test
        // above.
        const auto call = std::exchange(*finish, nullptr);
        process->deleteLater();
        call(std::move(out), why);
    };
    QObject::connect(limit, &QTimer::timeout, process, [process, end] {
        process->kill();
        end(std::nullopt, QStringLiteral("wl-paste gave no answer in 3 s"));
    });
    QObject::connect(process, &QProcess::finished, process, [process, end](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            // The text of wl-paste's standard error goes into the reason, where
            // readClipboardPicture() looks for "No selection".
            end(std::nullopt, QStringLiteral("wl-paste failed: %1")
                                  .arg(QString::fromLocal8Bit(process->readAllStandardError()).trimmed()));
            return;
        }
        end(process->readAllStandardOutput(), QString());
    });
    // A picture larger than any the editor opens is not read to its end.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, end] {
        // Nothing is read before the process ends, so the bytes available are all those received
        // so far. The limit is 400 * 1048576 = 419430400 bytes; exactly that many still pass.
        if (process->bytesAvailable() > (qint64(400) << 20)) {
            process->kill();
            end(std::nullopt, QStringLiteral("the clipboard's picture is larger than 400 MB"));
        }
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, end](QProcess::ProcessError error) {
        // Only a failed start is handled here, because QProcess then emits no finished(). A crash
        // does emit it and is answered there.
        if (error == QProcess::FailedToStart)
            end(std::nullopt, QStringLiteral("wl-paste could not be started: %1").arg(process->errorString()));
    });
    // Started after all the handlers are connected, so that even an immediate failure is reported.
    limit->start(3000);
    process->start(QStringLiteral("wl-paste"), args);
}

} // namespace

void WaylandPlatform::readClipboardPicture(std::function<void(ClipboardPicture)> done)
{
    Platform::readClipboardPicture([done = std::move(done)](ClipboardPicture seen) {
        // Qt's own reading comes first, and wl-paste runs only when it gives no picture. Each run
        // has its own 3 s limit, so the two together can take about 6 s.
        if (!seen.image.isNull())
            return done(seen);
        if (QStandardPaths::findExecutable(QStringLiteral("wl-paste")).isEmpty()) {
            done({QImage(), QByteArray(),
                  QStringLiteral("Qt sees no picture without a focused window, and wl-paste (wl-clipboard) "
                                 "is not installed"),
                  true});
            return;
        }
        // The types on offer first: a PNG where there is one, else the first picture type.
        runWlPaste({QStringLiteral("--list-types")}, [done](std::optional<QByteArray> listed, QString why) {
            if (!listed) {
                // wl-paste fails when the clipboard is empty.
                done({QImage(), QByteArray(), why.contains(QLatin1String("No selection")) ? QString() : why});
                return;
            }
            QString type;
            // A PNG wins wherever it stands in the list and ends the search: "image/jpeg,
            // image/png" gives image/png. Without one the first picture type stays: "text/html,
            // image/bmp, image/jpeg" gives image/bmp.
            for (const QByteArray &line : listed->split('\n')) {
                const QString offered = QString::fromLatin1(line.trimmed());
                if (offered == QLatin1String("image/png")) {
                    type = offered;
                    break;
                }
                if (type.isEmpty() && offered.startsWith(QLatin1String("image/")))
                    type = offered;
            }
            if (type.isEmpty()) {
                // No picture and no error: a clipboard that holds only text, for example, is not a
                // failure.
                done({});
                return;
            }
            appLog(QStringLiteral("edit clipboard: reading the %1 picture with wl-paste").arg(type));
            // Without --no-newline wl-paste may append a newline to the data. The clipboard can
            // change between the two runs; if the type is gone by then, the reason for the failure
            // is passed on.
            runWlPaste({QStringLiteral("--no-newline"), QStringLiteral("--type"), type},
                       [done](std::optional<QByteArray> bytes, QString why) {
                           // The bytes are handed over undecoded with a null image, so decoding
                           // them is left to the receiver. After a failure they are empty and the
                           // reason is set.
                           done({QImage(), bytes.value_or(QByteArray()), bytes ? QString() : why});
                       });
        });
    });
}

Clipboard &WaylandPlatform::clipboard()
{
    return waylandClipboard();
}
