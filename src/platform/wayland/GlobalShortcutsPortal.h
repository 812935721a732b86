// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/Shortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts: KDE Plasma
// 5.27 and later, GNOME 48 and later), the only system-wide key a Wayland client can have.
// The desktop owns the key: the program proposes its combination, the desktop may let the
// user change it, and an Activated signal says it was pressed.
class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    // `appId` names the session the same way at every start (see sessionToken()).
    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   const QString &appId = QStringLiteral("org.merrow.tessel"),
                                   QObject *parent = nullptr);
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

    // The key the desktop reported for the shortcut after bind() ("Meta+Ctrl+Shift+2"), in
    // its own words; empty until bound.
    QString boundTrigger() const { return boundTrigger_; }

    // The session's token for `appId`: the same at every start, so that a desktop that keys
    // the stored binding by it gives the shortcut back after a restart. xdg-desktop-portal
    // 1.16 hands an unsandboxed program's sessions to the backend with an empty app id, and
    // KDE's backend (5.27) then names the kglobalaccel component after this token alone; a
    // new token at each start made a new component each time, holding no key. The request
    // and session paths carry the sender's unique bus name, so a fixed token never clashes
    // with another process's. Characters an object path element cannot hold become '_'.
    static QString sessionToken(const QString &appId);

    // Whether BindShortcuts' results (`results`, the Response's vardict) list the shortcut
    // `id` with a key: the key's description, else empty (the desktop holds the shortcut
    // without a key, e.g. another program has the combination).
    static QString boundKey(const QVariantMap &results, const QString &id);

    // The portal's text of a combination: "CTRL+SHIFT+LOGO+2" (the freedesktop shortcut
    // format: modifiers in this order, then the key's XKB name).
    static QString trigger(const Shortcut &shortcut);

    // What else the program has described its shortcut as (older versions, other languages):
    // a kglobalaccel component of an older version is known by them (isLeftOver()).
    void setOlderDescriptions(const QStringList &texts) { olderDescriptions = texts; }

    // One of kglobalaccel's components, as its D-Bus interface lists it.
    struct KdeComponent {
        QString uniqueName;
        QString friendlyName;
        QList<QPair<QString, QString>> shortcuts; // each action's unique name and description
    };
    // Whether `c` is a component an older version of the program left with KDE: its portal
    // named it after that version's random session token ("tessel" and digits), with the
    // token as its friendly name too, and it holds the capture shortcut alone, described in
    // one of `descriptions`. Such a component may keep the combination from the stable one.
    static bool isLeftOver(const KdeComponent &c, const QStringList &descriptions);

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
    // The portal reported `key` for the shortcut: bound, once the desktop confirms it.
    void confirmKey(const QString &key);
    // kglobalaccel holds no key for the stable component: once, the components older
    // versions left are removed, `key` is given back to the stable one and the shortcut is
    // bound again; `why` is the failure when there were none (or removing them failed).
    void removeLeftOvers(const QString &key, const QString &why);
    void fail(const QString &error);

    // A request token of its own for each call: the portal makes its Request object from it.
    QString nextRequestToken();

    QDBusConnection bus;
    QString sessionToken_;
    quint64 requests = 0;
    QString boundTrigger_;
    Shortcut wanted;
    QString description;
    QString session;
    QString requestPath;
    const char *requestSlot = nullptr;
    // Counts the requests watched: a method's late reply that belongs to a request no longer
    // watched (answered, unbound or replaced) is dropped.
    quint64 watchGeneration = 0;
    bool boundOk = false;
    QStringList olderDescriptions;
    bool leftOversRemoved = false; // tried once in this process
};
