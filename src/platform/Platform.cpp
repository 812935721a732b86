// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include "base/Log.h"
#include "capture/ScreenChoice.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

// Holds the session-independent parts of a platform: default answers for what a session may not
// offer, and helpers for subclasses. Results go back as calls queued on the application object, so
// a callback runs on the main thread and not inside the call that asked for it. Those paths
// therefore need an application object and a running event loop, while this check reads only
// environment variables and needs neither.
bool Platform::displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QList<QScreen *> Platform::screenUnderPointer()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRectF> frames;
    for (QScreen *s : screens)
        frames.append(QRectF(s->geometry()));
    // The frames are in the order of the screens, so one index serves both lists. It is -1 when
    // the primary screen is not among them.
    const int mainIndex = int(screens.indexOf(QGuiApplication::primaryScreen()));
    const int chosen = chooseScreen(QPointF(QCursor::pos()), frames, mainIndex);
    if (chosen < 0)
        return {};
    return {screens[chosen]};
}

void Platform::grabEachOffMainThread(const QList<ScreenInfo> &screens, std::function<Grab(const ScreenInfo &)> grabOne,
                                     GrabDone done)
{
    // One task grabs all the screens in turn, which keeps the answers in the order asked for.
    // Everything is captured by value because the task outlives this call.
    QThreadPool::globalInstance()->start([screens, grabOne = std::move(grabOne), done = std::move(done)] {
        QList<Grab> grabs;
        for (const ScreenInfo &screen : screens)
            grabs.append(grabOne ? grabOne(screen) : Grab());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, grabs = std::move(grabs)]() mutable { done(std::move(grabs)); },
            Qt::QueuedConnection);
    });
}

// A count of 2 gives a list of two default-made grabs, so the caller still finds one entry per
// screen.
void Platform::answerLater(qsizetype count, GrabDone done)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [count, done = std::move(done)] { done(QList<Grab>(count)); },
        Qt::QueuedConnection);
}

void Platform::chooseWindow(std::function<void(ChosenPicture)> done)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done = std::move(done)] { done({QImage(), false, QStringLiteral("this desktop offers no choice of a window")}); },
        Qt::QueuedConnection);
}

void Platform::readClipboardPicture(std::function<void(ClipboardPicture)> done)
{
    // The clipboard is read at once and the image kept in the queued call, since the mime data
    // belongs to the clipboard and may be replaced before the answer is delivered.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ClipboardPicture picture;
    if (data && data->hasImage())
        picture.image = qvariant_cast<QImage>(data->imageData());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), picture] { done(picture); }, Qt::QueuedConnection);
}

void Platform::whenOffScreen(const QList<quintptr> &hidden, std::function<void()> then)
{
    // No way to ask: the compositor draws its next frame within this time.
    QTimer::singleShot(hidden.isEmpty() ? 0 : 120, QCoreApplication::instance(), std::move(then));
}
