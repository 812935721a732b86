// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenshotPortal.h"

#include "platform/Portal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

// Asks the desktop portal for a screenshot and hands the picture, or the reason there is none, to
// a callback. request() stores the callback in pending, watches the request object, starts the
// timer and sends the call. The outcome comes from onResponse(), the timer or a failed reply, and
// each of these ends in finish(). A set pending marks a request as running, so the first outcome
// takes it and later ones find nothing to do. sessionScreens() and cut() stand apart and divide a
// layout picture among the screens.
ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, QObject *parent) : QObject(parent), bus(bus)
{
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, this, [this] {
        QDBusConnection &bus = this->bus;
        // Close must go out before finish(), which clears requestPath through unwatch().
        if (!requestPath.isEmpty())
            bus.asyncCall(QDBusMessage::createMethodCall(Portal::service, requestPath, Portal::requestInterface,
                                                         QStringLiteral("Close")));
        finish({QImage(), QStringLiteral("the Screenshot portal gave no answer in %1 s").arg(timeout.interval() / 1000),
                false});
    });
}

ScreenshotPortal::~ScreenshotPortal() { unwatch(); }

void ScreenshotPortal::request(Done done, int timeoutMs, bool interactive)
{
    // The refusal goes straight to the new callback, not through finish(), which would end the
    // running request. The zero timer keeps the callback from running before this method returns.
    if (pending) {
        QTimer::singleShot(0, this, [done] { done({QImage(), QStringLiteral("a screenshot is already asked for"), false}); });
        return;
    }
    pending = std::move(done);
    if (!bus.isConnected()) {
        QTimer::singleShot(0, this, [this] { finish({QImage(), QStringLiteral("no session bus"), false}); });
        return;
    }
    const QString token = QStringLiteral("tessel%1").arg(QRandomGenerator::global()->generate());
    watch(Portal::requestPath(bus, token));
    // One timer covers the whole exchange, both the call's reply and the wait for the user.
    timeout.start(timeoutMs);

    QDBusMessage call = QDBusMessage::createMethodCall(Portal::service, Portal::path,
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("interactive"), interactive},
                              {QStringLiteral("modal"), false}};
    call << QString() << options;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        // The Response or the timer may have ended the request already; going on would watch a
        // path that nobody waits for.
        if (!pending)
            return;
        if (reply.isError()) {
            finish({QImage(), QStringLiteral("the Screenshot portal failed: %1").arg(reply.error().message()), false});
            return;
        }
        // Portals before version 0.9 choose the request's path themselves.
        if (reply.value().path() != requestPath)
            watch(reply.value().path());
    });
}

void ScreenshotPortal::onResponse(uint code, const QVariantMap &results)
{
    if (!pending)
        return;
    if (code != 0) {
        // 1: the user said no; 2: the portal ended it otherwise (a permission said no).
        finish({QImage(),
                code == 1 ? QStringLiteral("the Screenshot portal's request was cancelled")
                          : QStringLiteral("the Screenshot portal refused the request (response %1)").arg(code),
                true, code == 1});
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    // A missing "uri" gives an empty URL, which is not a local file, so that case ends here too.
    if (!uri.isLocalFile()) {
        finish({QImage(), QStringLiteral("the Screenshot portal named no local file: %1").arg(uri.toString()), false});
        return;
    }
    const QString file = uri.toLocalFile();
    // The constructor reads the whole file, so it can be removed right after. The removal comes
    // before the null check so that an unreadable file goes as well.
    QImage image(file);
    // The portal leaves its file behind; nobody else will remove it.
    QFile::remove(file);
    if (image.isNull()) {
        finish({QImage(), QStringLiteral("the Screenshot portal's file could not be read: %1").arg(file), false});
        return;
    }
    finish({image, QString(), false});
}

void ScreenshotPortal::finish(Result result)
{
    timeout.stop();
    unwatch();
    // pending is emptied before the callback runs, and the timer and watch are already cleared, so
    // the callback may itself call request() without being refused or having its new timer
    // stopped.
    if (Done done = std::exchange(pending, nullptr))
        done(std::move(result));
}

void ScreenshotPortal::watch(const QString &path)
{
    // Must come before requestPath changes, because unwatch() disconnects by the stored path.
    unwatch();
    requestPath = path;
    bus.connect(Portal::service, requestPath, Portal::requestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));
}

void ScreenshotPortal::unwatch()
{
    // An empty path means nothing is watched, so finish() and the destructor can call this at any
    // time.
    if (requestPath.isEmpty())
        return;
    bus.disconnect(Portal::service, requestPath, Portal::requestInterface, QStringLiteral("Response"), this,
                   SLOT(onResponse(uint, QVariantMap)));
    requestPath.clear();
}

QList<ScreenInfo> ScreenshotPortal::sessionScreens()
{
    QList<ScreenInfo> all;
    for (QScreen *s : QGuiApplication::screens())
        all.append(ScreenInfo::from(s));
    return all;
}

QList<QImage> ScreenshotPortal::cut(const QImage &layout, const QList<ScreenInfo> &screens,
                                    const QList<ScreenInfo> &everyScreen)
{
    QList<QImage> parts;
    QRect bounds;
    // The box has to span what the image shows: measured on one screen of several, both the scale
    // and the offsets would be wrong.
    for (const ScreenInfo &s : everyScreen.isEmpty() ? screens : everyScreen)
        bounds |= s.geometry;
    if (layout.isNull() || bounds.isEmpty()) {
        // One null image per screen, so that the result's indexes still match those of screens.
        for (qsizetype i = 0; i < screens.size(); ++i)
            parts.append(QImage());
        return parts;
    }
    // The image's pixels per layout unit (GNOME and KDE write device pixels).
    const qreal ratio = qreal(layout.width()) / bounds.width();
    for (const ScreenInfo &s : screens) {
        // Two 1920x1080 screens side by side in an image 7680 wide give a ratio of 7680 / 3840 =
        // 2, so the second is cut at x = 3840, 3840x2160 in size. Subtracting the box's corner
        // also handles screens with negative coordinates.
        const QRectF r(QPointF(s.geometry.topLeft() - bounds.topLeft()) * ratio, QSizeF(s.geometry.size()) * ratio);
        QImage part = layout.copy(r.toRect()).convertToFormat(QImage::Format_RGB32);
        // With this ratio the part's size in layout units matches the screen's geometry, up to
        // rounding.
        part.setDevicePixelRatio(ratio);
        parts.append(part);
    }
    return parts;
}
