// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens are in Qt's global space; the portal's image covers the bounding box of every
// screen, top-left origin, in its own pixels (usually device pixels).

#include "platform/ScreenInfo.h"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

// The desktop portal's Screenshot call (org.freedesktop.portal.Screenshot), the grab of
// GNOME and KDE sessions. The portal answers with the picture in a file, by a Response
// signal on a request object of its own; the file is read and deleted. Non-interactive, the
// picture is the whole layout; interactive, the desktop lets the user choose in a dialog of
// its own (a window, a screen, an area) and the picture is what was chosen.
class ScreenshotPortal : public QObject {
    Q_OBJECT
public:
    struct Result {
        // The whole layout; null when the portal gave nothing.
        QImage image;
        // What failed, for the log; empty on success.
        QString error;
        // The portal answered, but the user or the permission store said no.
        bool refused = false;
        // Of those: the user closed the desktop's dialog (response 1).
        bool cancelled = false;
    };
    using Done = std::function<void(Result)>;

    explicit ScreenshotPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ScreenshotPortal() override;

    // Asks for one screenshot; `done` is called once, on this object's thread, never before
    // this returns. A portal that does not answer within `timeoutMs` (it may be asking the
    // user) is told to close the request, and the request fails. One request at a time: a
    // second one while the first runs fails at once. `interactive`: the desktop's dialog
    // lets the user choose what is taken.
    void request(Done done, int timeoutMs = 20000, bool interactive = false);

    // Each screen's part of the layout image, in the image's own pixels with the matching
    // device pixel ratio. The image spans the bounding box of `everyScreen` (all the
    // session's screens: the portal shoots them all, also for one of them); empty: of
    // `screens` themselves.
    static QList<QImage> cut(const QImage &layout, const QList<ScreenInfo> &screens,
                             const QList<ScreenInfo> &everyScreen = {});
    // The session's screens as they are now, for cut().
    static QList<ScreenInfo> sessionScreens();

private slots:
    void onResponse(uint code, const QVariantMap &results);

private:
    void finish(Result result);
    void watch(const QString &path);
    void unwatch();

    QDBusConnection bus;
    Done pending;
    QString requestPath;
    QTimer timeout;
};
