// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/Shortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts: KDE Plasma
// 5.27 and later, GNOME 48 and later), the only system-wide key a Wayland client can have.
// The desktop owns the key: the program proposes its combination, the desktop may let the
// user change it, and an Activated signal says it was pressed.
class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // How long the portal may take to say whether it offers global shortcuts: the first call
    // may start xdg-desktop-portal and its backends.
    static constexpr int probeTimeoutMs = 10000;

    // Asks whether the session's portal offers global shortcuts, without waiting: `answer`
    // runs later on `context`'s thread with true, or with false and why not (no bus, no
    // portal, no such interface, no reply within timeoutMs); not at all once `context` is
    // gone. The question may start the portal.
    static void probe(QDBusConnection bus, QObject *context, std::function<void(bool, const QString &)> answer,
                      int timeoutMs = probeTimeoutMs);

    // Proposes `shortcut` as the capture shortcut, in a new session that replaces the
    // previous one. Returns at once; bound() tells the outcome.
    void bind(const Shortcut &shortcut, const QString &description);
    // Ends the session: the desktop forgets the binding until the next bind().
    void unbind();
    bool isBound() const { return !session.isEmpty() && boundOk; }
    // Whether the portal opened a session. One that refuses the session has no working
    // shortcuts at all: xdg-desktop-portal 1.16 offers the interface wherever any installed
    // backend has it (KDE's on a GNOME 43 session, which then refuses every session).
    bool hasSession() const { return !session.isEmpty(); }

    // The portal's text of a combination: "CTRL+SHIFT+LOGO+2" (the freedesktop shortcut
    // format: modifiers in this order, then the key's XKB name).
    static QString trigger(const Shortcut &shortcut);

signals:
    // After bind(): whether the desktop took the shortcut, and why not.
    void bound(bool ok, const QString &error);
    // The bound shortcut was pressed.
    void activated();

private slots:
    void onCreateSessionResponse(uint code, const QVariantMap &results);
    void onBindResponse(uint code, const QVariantMap &results);
    void onActivated(const QDBusMessage &message);

private:
    // Calls a portal method that answers through a Request object: watches the Response on
    // the predicted request path, then calls without waiting; a failed call ends in fail().
    void callWithRequest(const QString &method, const QList<QVariant> &arguments, const QString &token,
                         const char *slot);
    void stopWatching();
    void fail(const QString &error);

    QDBusConnection bus;
    Shortcut wanted;
    QString description;
    QString session;
    QString requestPath;
    const char *requestSlot = nullptr;
    // Counts the requests watched: a method's late reply that belongs to a request no longer
    // watched (answered, unbound or replaced) is dropped.
    quint64 watchGeneration = 0;
    bool boundOk = false;
};
