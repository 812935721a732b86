/*
 * Chooses the session's platform object, keeps it for the process, and gives platforms shared
 * helpers for screens and grabs. current() creates the object through load() on first use unless
 * install() put one in place before. The two grab helpers post their answer to the main event
 * loop, so a main-thread caller has returned before its callback runs.
 */
#include "platform/Platform.h"

#include "app/Log.h"
#include "app/ScreenChoice.h"
#include "platform/NullPlatform.h"
#include "platform/WaylandPlatform.h"
#include "platform/X11Platform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

namespace {
std::unique_ptr<Platform> &installed()
{
    // Never destroyed at exit: images and windows of the platform may outlive static
    // destruction.
    static auto *platform = new std::unique_ptr<Platform>;
    return *platform;
}
} // namespace

std::unique_ptr<Platform> Platform::load()
{
    const QString qpa = QGuiApplication::platformName();
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // With xcb, a set WAYLAND_DISPLAY is what tells Xwayland from a plain X11 session.
    if (qpa == QLatin1String("xcb")) {
        if (waylandSession)
            appLog(QStringLiteral("running on Xwayland: the screen is grabbed by the fallback tool and no "
                                  "global shortcut can be registered"));
        return std::make_unique<X11Platform>(waylandSession ? X11Platform::Session::xwayland
                                                            : X11Platform::Session::x11);
    }
    // A prefix test, since Qt's Wayland plugins also have longer names such as wayland-egl.
    if (qpa.startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandPlatform>();
    return std::make_unique<NullPlatform>();
}

Platform &Platform::current()
{
    std::unique_ptr<Platform> &platform = installed();
    if (!platform)
        platform = load();
    return *platform;
}

void Platform::install(std::unique_ptr<Platform> platform)
{
    installed() = std::move(platform);
}

bool Platform::displayAvailable()
{
    // A named Qt plugin counts too, so an offscreen run passes without a display server.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QList<QScreen *> Platform::screenUnderPointer()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRectF> frames;
    for (QScreen *s : screens)
        frames.append(QRectF(s->geometry()));
    // This is -1 when the primary screen is not in the list, as when there are no screens.
    const int mainIndex = int(screens.indexOf(QGuiApplication::primaryScreen()));
    const int chosen = chooseScreen(QPointF(QCursor::pos()), frames, mainIndex);
    if (chosen < 0)
        return {};
    return {screens[chosen]};
}

void Platform::grabEachOffMainThread(const QList<ScreenInfo> &screens, std::function<Grab(const ScreenInfo &)> grabOne,
                                     GrabDone done)
{
    // One task handles the screens in turn, which keeps the grabs in the order asked for. The list
    // and both functions are held by the task, because the caller's may be gone when it runs.
    QThreadPool::globalInstance()->start([screens, grabOne = std::move(grabOne), done = std::move(done)] {
        QList<Grab> grabs;
        for (const ScreenInfo &screen : screens)
            grabs.append(grabOne ? grabOne(screen) : Grab());
        // The queued call moves the result from the pool thread to the application object's
        // thread, where done may touch widgets.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, grabs = std::move(grabs)]() mutable { done(std::move(grabs)); },
            Qt::QueuedConnection);
    });
}

void Platform::answerLater(qsizetype count, GrabDone done)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [count, done = std::move(done)] { done(QList<Grab>(count)); },
        Qt::QueuedConnection);
}
