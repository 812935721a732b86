#pragma once

#include "shortcut/Shortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts: KDE Plasma
// 5.27 and later, GNOME 48 and later), the only system-wide key a Wayland client can have.
// The desktop owns the key: the program proposes its combination, the desktop may let the
// user change it, and an Activated signal says it was pressed.
class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // Whether the session's portal offers global shortcuts. Asks the bus (and may start the
    // portal): call it once, at start.
    static bool available(QDBusConnection bus = QDBusConnection::sessionBus());

    // Proposes `shortcut` as the capture shortcut, in a new session that replaces the
    // previous one. bound() tells the outcome.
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
    QString callWithRequest(const QString &method, const QList<QVariant> &arguments, const QString &token,
                            const char *slot, QString *error);
    void stopWatching();
    void fail(const QString &error);

    QDBusConnection bus;
    Shortcut wanted;
    QString description;
    QString session;
    QString requestPath;
    const char *requestSlot = nullptr;
    bool boundOk = false;
};
