// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/GlobalShortcutsPortal.h"

#include "platform/Portal.h"

#include "base/KeyCodes.h"
#include "base/Log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFutureWatcher>
#include <QKeySequence>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <optional>

namespace {

// Holds one global shortcut through the desktop portal on D-Bus and emits activated() when it is
// pressed. bind() starts a chain of asynchronous steps: CreateSession, then BindShortcuts unless
// the session's answer already lists a key, then a check with kglobalaccel where that is running;
// the outcome is told by bound(). One portal request is watched at a time, and watchGeneration
// grows when the wait changes, so a late reply sees that its own number is stale and drops out. On
// KDE, a key that kglobalaccel did not grant leads to at most one sweep of left-over components on
// another thread, followed by a fresh bind().
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString shortcutId = QStringLiteral("capture");
// A bind waits on the desktop, which may ask the user first.
constexpr int callTimeoutMs = 5000;

// One entry of the portal's a(sa{sv}) list of shortcuts.
struct PortalShortcut {
    // Going out, the properties carry description and preferred_trigger; coming back, boundKey()
    // reads trigger_description from them.
    QString id;
    QVariantMap properties;
};

// Writes (sa{sv}). The reader below must take the fields in the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcut &s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcut &s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace

// Lets the type travel in a QVariant; it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PortalShortcut)

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, const QString &appId, QObject *parent)
    : QObject(parent), bus(bus), sessionToken_(sessionToken(appId))
{
    // Both types are registered before any bind() can put the list into a message, since QtDBus
    // cannot marshal a type it does not know.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Subscribed once for the life of the object and for any session; onActivated() picks out its
    // own.
    bus.connect(Portal::service, Portal::path, shortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusMessage)));
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    unbind();
    bus.disconnect(Portal::service, Portal::path, shortcutsInterface, QStringLiteral("Activated"), this,
                   SLOT(onActivated(QDBusMessage)));
}

// The answer comes from the event loop, not from inside this call, and does not come at all if
// context is destroyed first. Any reply without an error means yes; the version itself is not
// looked at.
void GlobalShortcutsPortal::probe(QDBusConnection bus, QObject *context,
                                  std::function<void(bool, const QString &)> answer, int timeoutMs)
{
    if (!bus.isConnected()) {
        // Deferred so that a caller sees the same order of events with and without a bus.
        QTimer::singleShot(0, context, [answer = std::move(answer)] { answer(false, QStringLiteral("no session bus")); });
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(Portal::service, Portal::path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         if (watcher->isError())
                             answer(false, watcher->error().message());
                         else
                             answer(true, QString());
                     });
}

QString GlobalShortcutsPortal::sessionToken(const QString &appId)
{
    QString token = appId.isEmpty() ? QStringLiteral("tessel") : appId;
    // The token becomes part of D-Bus object paths, which allow ASCII letters, digits and
    // underscores only: "org.merrow.tessel" turns into "org_merrow_tessel". The test against 128
    // is needed because isLetterOrNumber() also accepts letters such as é. The same appId gives
    // the same token in each run, so the desktop can recognise the session's shortcuts again.
    for (QChar &c : token)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return token;
}

QString GlobalShortcutsPortal::nextRequestToken()
{
    // The counter gives each request a path of its own, so a late Response to an earlier request
    // cannot pass for the current one.
    return QStringLiteral("%1_%2").arg(sessionToken_).arg(++requests);
}

// Empty covers every way of having no key: no list, a list of another shape, no entry with this
// id, or an entry without a trigger_description.
QString GlobalShortcutsPortal::boundKey(const QVariantMap &results, const QString &id)
{
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    QList<PortalShortcut> shortcuts;
    // A value straight from the bus is still an unread QDBusArgument. Its signature is checked
    // first, because the reading below relies on that exact layout.
    if (listed.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = listed.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("a(sa{sv})"))
            return {};
        arg >> shortcuts;
    } else if (listed.canConvert<QList<PortalShortcut>>()) {
        shortcuts = listed.value<QList<PortalShortcut>>();
    }
    for (const PortalShortcut &s : shortcuts)
        if (s.id == id)
            return s.properties.value(QStringLiteral("trigger_description")).toString().trimmed();
    return {};
}

QString GlobalShortcutsPortal::trigger(const Shortcut &shortcut)
{
    // The modifiers come in a fixed order with the key last: control and shift with code 49 give
    // "CTRL+SHIFT+space".
    QStringList parts;
    if (shortcut.mods & Shortcut::control)
        parts << QStringLiteral("CTRL");
    if (shortcut.mods & Shortcut::option)
        parts << QStringLiteral("ALT");
    if (shortcut.mods & Shortcut::shift)
        parts << QStringLiteral("SHIFT");
    if (shortcut.mods & Shortcut::command)
        parts << QStringLiteral("LOGO");
    // The key where a US keyboard has it, in XKB's spelling: "2", "a", "space", "F5".
    switch (shortcut.code) {
    case 49:
        parts << QStringLiteral("space");
        break;
    case 36:
        parts << QStringLiteral("Return");
        break;
    case 48:
        parts << QStringLiteral("Tab");
        break;
    default: {
        // A key without a US label falls back to the name Shortcut has for it.
        const QString label = KeyCodes::usLabel(shortcut.code);
        parts << (label.isEmpty() ? Shortcut::keyName(shortcut.code) : label);
    }
    }
    return parts.join('+');
}

void GlobalShortcutsPortal::bind(const Shortcut &shortcut, const QString &text)
{
    // The old session is given up first, because the new one asks for the same session token.
    unbind();
    // Kept for the BindShortcuts step and for the second try after a sweep. That second try passes
    // these very members in by reference, so unbind() must not clear them.
    wanted = shortcut;
    description = text;
    const QList<PortalShortcut> shortcuts{
        {shortcutId,
         {{QStringLiteral("description"), description}, {QStringLiteral("preferred_trigger"), trigger(shortcut)}}}};
    // The same token must go into the options and to callWithRequest(), which works out from it
    // the path where the Response will appear.
    const QString handleToken = nextRequestToken();
    // KDE's portal takes the shortcuts from the session's options; others from BindShortcuts.
    const QVariantMap options{{QStringLiteral("handle_token"), handleToken},
                              {QStringLiteral("session_handle_token"), sessionToken_},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
    callWithRequest(QStringLiteral("CreateSession"), {options}, handleToken,
                    SLOT(onCreateSessionResponse(uint, QVariantMap)));
}

void GlobalShortcutsPortal::unbind()
{
    // Also makes pending kglobalaccel checks, a running sweep and its delayed retry drop their
    // results.
    stopWatching();
    boundOk = false;
    boundTrigger_.clear();
    if (session.isEmpty())
        return;
    // Sent without waiting for the reply. removeLeftOvers() closes the session with a blocking
    // call instead, where the order matters.
    bus.asyncCall(QDBusMessage::createMethodCall(Portal::service, session, QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
    session.clear();
}

void GlobalShortcutsPortal::callWithRequest(const QString &method, const QList<QVariant> &arguments,
                                            const QString &handleToken, const char *slot)
{
    stopWatching();
    requestPath = Portal::requestPath(bus, handleToken);
    requestSlot = slot;
    // Subscribed before the call goes out: the Response may arrive ahead of the method's own reply
    // and would otherwise be missed.
    bus.connect(Portal::service, requestPath, Portal::requestInterface, QStringLiteral("Response"), this, requestSlot);
    // Taken after stopWatching() has raised the number, so it stands for this request.
    const quint64 generation = watchGeneration;
    QDBusMessage call = QDBusMessage::createMethodCall(Portal::service, Portal::path, shortcutsInterface, method);
    call.setArguments(arguments);
    // The timeout limits the method's own reply only. The Response, which may wait for the user,
    // has no limit here.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, generation] {
        watcher->deleteLater();
        // The Response came first, or the request was dropped meanwhile.
        if (generation != watchGeneration)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            fail(QStringLiteral("the GlobalShortcuts portal's %1 failed: %2").arg(method, reply.error().message()));
            return;
        }
        // The reply names the request's real path. If it differs from the predicted one, the
        // subscription moves there; the slot is copied first because stopWatching() clears it.
        if (reply.value().path() != requestPath) {
            // Older portals choose the request's path themselves.
            const char *s = requestSlot;
            stopWatching();
            requestPath = reply.value().path();
            requestSlot = s;
            bus.connect(Portal::service, requestPath, Portal::requestInterface, QStringLiteral("Response"), this, requestSlot);
        }
    });
}

void GlobalShortcutsPortal::stopWatching()
{
    // Raised even when no request is watched: the kglobalaccel checks and the sweep wait on this
    // number without having a request path.
    ++watchGeneration;
    if (requestPath.isEmpty())
        return;
    // Disconnecting needs the same path and slot as connecting did, so both are cleared only
    // afterwards.
    bus.disconnect(Portal::service, requestPath, Portal::requestInterface, QStringLiteral("Response"), this, requestSlot);
    requestPath.clear();
    requestSlot = nullptr;
}

void GlobalShortcutsPortal::fail(const QString &error)
{
    // Ends the current attempt, whichever step it was in. An open session stays until the next
    // unbind(), but with boundOk false its presses are ignored.
    stopWatching();
    boundOk = false;
    emit bound(false, error);
}

void GlobalShortcutsPortal::onCreateSessionResponse(uint code, const QVariantMap &results)
{
    // A request has one Response, so the watch ends before anything else. If the method's reply is
    // still to come, it then finds a newer generation and does nothing.
    stopWatching();
    if (code != 0) {
        fail(QStringLiteral("the GlobalShortcuts portal refused a session (response %1)").arg(code));
        return;
    }
    // The portal documents the handle as a string; some portals send an object path.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // Stored as plain text in both cases; it is the object path for Close and what onActivated()
    // compares with.
    session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (session.isEmpty()) {
        fail(QStringLiteral("the GlobalShortcuts portal named no session"));
        return;
    }
    // KDE's portal (5.27) binds the shortcuts of the session's options and lists them here;
    // its BindShortcuts would also open System Settings' shortcut page, at every start.
    if (const QString key = boundKey(results, shortcutId); !key.isEmpty()) {
        confirmKey(key);
        return;
    }
    // The session's answer listed no key, so the same shortcut is now sent by the portal's regular
    // way.
    const QList<PortalShortcut> shortcuts{
        {shortcutId,
         {{QStringLiteral("description"), description}, {QStringLiteral("preferred_trigger"), trigger(wanted)}}}};
    const QString handleToken = nextRequestToken();
    // The arguments follow the portal's order: session, shortcuts, parent window, options. The
    // session must go as an object path, since a string would change the call's signature.
    callWithRequest(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString(),
                     QVariantMap{{QStringLiteral("handle_token"), handleToken}}},
                    handleToken, SLOT(onBindResponse(uint, QVariantMap)));
}

void GlobalShortcutsPortal::onBindResponse(uint code, const QVariantMap &results)
{
    stopWatching();
    if (code != 0) {
        fail(QStringLiteral("the GlobalShortcuts portal did not bind the shortcut (response %1)").arg(code));
        return;
    }
    // A success without a key is no binding: KDE answers so when another component holds the
    // combination, and the press would never come.
    const QString key = boundKey(results, shortcutId);
    if (key.isEmpty()) {
        fail(QStringLiteral("the GlobalShortcuts portal bound the shortcut to no key (the desktop lists none for "
                            "\"%1\"; another program may hold %2)")
                 .arg(shortcutId, trigger(wanted)));
        return;
    }
    // Not yet the final word: kglobalaccel may still contradict the portal.
    confirmKey(key);
}

void GlobalShortcutsPortal::confirmKey(const QString &key)
{
    // KDE's portal (5.27) reports the key it asked kglobalaccel for, also when kglobalaccel
    // gave it none because another component holds the combination: where kglobalaccel
    // keeps a component of this session's name, its answer decides.
    const QString kglobalaccel = QStringLiteral("org.kde.kglobalaccel");
    // Both messages are built here, but this one is sent only after getComponent has shown that
    // the component exists.
    QDBusMessage ask = QDBusMessage::createMethodCall(kglobalaccel, QStringLiteral("/kglobalaccel"),
                                                      QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
    // kglobalaccel's action id: component and action, each unique name then friendly name.
    ask << QStringList{sessionToken_, shortcutId, sessionToken_, shortcutId};
    QDBusMessage component = QDBusMessage::createMethodCall(
        kglobalaccel, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("getComponent"));
    component << sessionToken_;
    // No portal request is open now, so the number is raised by hand. An unbind() or bind() during
    // the two calls below raises it again and voids their replies.
    const quint64 generation = ++watchGeneration;
    // Captures by value, as it runs from the reply handlers after this function has returned.
    auto accept = [this, key] {
        boundTrigger_ = key;
        boundOk = true;
        emit bound(true, QString());
    };
    // No kglobalaccel (not KDE), or no component of that name (a portal that names it
    // otherwise): the portal's report stands.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(kglobalaccel).value()) {
        accept();
        return;
    }
    auto *found = new QDBusPendingCallWatcher(bus.asyncCall(component, callTimeoutMs), this);
    connect(found, &QDBusPendingCallWatcher::finished, this, [this, found, ask, accept, key, generation] {
        found->deleteLater();
        if (generation != watchGeneration)
            return;
        // Any error, a timeout included, leaves the portal's report standing: only a clear "no
        // key" from kglobalaccel overrules it.
        if (found->isError()) {
            accept();
            return;
        }
        auto *keys = new QDBusPendingCallWatcher(bus.asyncCall(ask, callTimeoutMs), this);
        connect(keys, &QDBusPendingCallWatcher::finished, this, [this, keys, accept, key, generation] {
            keys->deleteLater();
            if (generation != watchGeneration)
                return;
            const QDBusPendingReply<QList<int>> reply = *keys;
            if (reply.isError()) {
                accept();
                return;
            }
            // One key other than 0 is enough. An empty list and a list of zeros both mean that the
            // shortcut has no key.
            for (int k : reply.value())
                if (k != 0) {
                    accept();
                    return;
                }
            const QString why = QStringLiteral("the GlobalShortcuts portal bound the shortcut to no key (the portal "
                                               "reported %1, kglobalaccel holds none for it: another program has the "
                                               "combination)")
                                    .arg(key);
            // After one sweep the failure is reported. Without this test, bind and sweep could
            // follow each other without end.
            if (leftOversRemoved)
                fail(why);
            else
                removeLeftOvers(key, why);
        });
    });
}

bool GlobalShortcutsPortal::isLeftOver(const KdeComponent &c, const QStringList &descriptions)
{
    // The name must be "tessel" followed by digits: "tessel4711" matches, while plain "tessel",
    // the token for an empty appId, does not.
    static const QRegularExpression randomToken(QStringLiteral("^tessel[0-9]+$"));
    // A component without shortcuts is not a left-over either, so one that an earlier sweep could
    // only empty is not found again.
    if (!randomToken.match(c.uniqueName).hasMatch() || c.friendlyName != c.uniqueName || c.shortcuts.isEmpty())
        return false;
    // A single shortcut with another id or an unknown description keeps the whole component, since
    // what is removed may be somebody else's.
    for (const auto &[id, text] : c.shortcuts)
        if (id != shortcutId || !descriptions.contains(text))
            return false;
    return true;
}

namespace {

const QString accelService = QStringLiteral("org.kde.kglobalaccel");
const QString accelComponent = QStringLiteral("org.kde.kglobalaccel.Component");

// Both fields can be filled at once: some components removed, and a later step failed. The error
// is the last one met.
struct LeftOverSweep {
    QStringList removed;
    QString error;
};

// Builds the message only; the callers send it with a blocking call and a time limit.
QDBusMessage accelCall(const QString &path, const QString &interface, const QString &method,
                       const QList<QVariant> &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(accelService, path, interface, method);
    call.setArguments(arguments);
    return call;
}

// kglobalaccel's view of one component, or why it could not be read.
std::optional<GlobalShortcutsPortal::KdeComponent> readComponent(QDBusConnection &bus, const QString &path,
                                                                 QString &error)
{
    GlobalShortcutsPortal::KdeComponent c;
    // The last part of the object path serves as the unique name: a path ending in "/tessel4711"
    // gives "tessel4711".
    c.uniqueName = path.section(QLatin1Char('/'), -1);
    const QDBusMessage name = bus.call(accelCall(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("Get"), {accelComponent, QStringLiteral("friendlyName")}),
                                       QDBus::Block, callTimeoutMs);
    const QDBusMessage infos = bus.call(accelCall(path, accelComponent, QStringLiteral("allShortcutInfos")),
                                        QDBus::Block, callTimeoutMs);
    if (name.type() != QDBusMessage::ReplyMessage || infos.type() != QDBusMessage::ReplyMessage) {
        // If both calls failed, the error of the first is the one passed on.
        error = (name.type() != QDBusMessage::ReplyMessage ? name : infos).errorMessage();
        return std::nullopt;
    }
    // Properties.Get wraps its value in a variant, so there are two layers to take off.
    c.friendlyName = name.arguments().value(0).value<QDBusVariant>().variant().toString();
    // a(ssssssaiai): action, its description, component and context names, keys, default keys.
    const QDBusArgument list = infos.arguments().value(0).value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ssssssaiai)")) {
        error = QStringLiteral("kglobalaccel described %1's shortcuts as %2").arg(c.uniqueName, list.currentSignature());
        return std::nullopt;
    }
    list.beginArray();
    while (!list.atEnd()) {
        QString id, text, skip;
        QList<int> keys, defaults;
        list.beginStructure();
        // The four names in the middle and both key lists are read though unused: a structure has
        // to be read field by field before the next one can begin.
        list >> id >> text >> skip >> skip >> skip >> skip >> keys >> defaults;
        list.endStructure();
        c.shortcuts.append({id, text});
    }
    list.endArray();
    return c;
}

// Removes the components older versions left (GlobalShortcutsPortal::isLeftOver) and gives
// `qtKey` to the stable component's shortcut. Blocking: runs off the main thread.
LeftOverSweep sweepLeftOvers(QDBusConnection bus, const QString &stable, const QString &description,
                             const QStringList &descriptions, int qtKey)
{
    LeftOverSweep out;
    const QDBusMessage listed = bus.call(accelCall(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
                                                   QStringLiteral("allComponents")),
                                         QDBus::Block, callTimeoutMs);
    if (listed.type() != QDBusMessage::ReplyMessage) {
        out.error = QStringLiteral("kglobalaccel listed no components: ") + listed.errorMessage();
        return out;
    }
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(listed.arguments().value(0))) {
        // A cheap test on the path that spares the other components two blocking calls each. The
        // decision itself is left to isLeftOver().
        if (!path.path().section(QLatin1Char('/'), -1).startsWith(QLatin1String("tessel")))
            continue;
        QString error;
        const std::optional<GlobalShortcutsPortal::KdeComponent> c = readComponent(bus, path.path(), error);
        if (!c) {
            // One component that cannot be read does not stop the sweep; the rest are still tried.
            out.error = error;
            continue;
        }
        if (!GlobalShortcutsPortal::isLeftOver(*c, descriptions))
            continue;
        // cleanUp drops the shortcuts no running program holds and then the component; one
        // that still counts as held loses its shortcuts one by one (the empty component stays).
        const QDBusMessage cleaned = bus.call(accelCall(path.path(), accelComponent, QStringLiteral("cleanUp")),
                                              QDBus::Block, callTimeoutMs);
        // A reply of false also means that the component was not cleaned up, so it is treated like
        // a failed call.
        if (cleaned.type() != QDBusMessage::ReplyMessage || !cleaned.arguments().value(0).toBool()) {
            for (const auto &[id, text] : c->shortcuts) {
                const QDBusMessage gone =
                    bus.call(accelCall(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
                                       QStringLiteral("unregister"), {c->uniqueName, id}),
                             QDBus::Block, callTimeoutMs);
                // Remembered for the test after the loop: a component with a shortcut that could
                // not be unregistered is not listed as removed.
                if (gone.type() != QDBusMessage::ReplyMessage)
                    error = gone.errorMessage();
            }
        }
        if (!error.isEmpty()) {
            out.error = QStringLiteral("kglobalaccel kept %1: %2").arg(c->uniqueName, error);
            continue;
        }
        out.removed.append(c->uniqueName);
    }
    // With nothing removed, the key's holder is unchanged and setting it would not help. With
    // qtKey 0 the key's text gave no usable key; the removals still count, and the caller binds
    // again.
    if (out.removed.isEmpty() || qtKey == 0)
        return out;
    // KDE's portal proposes the key only to a shortcut kglobalaccel does not know yet; the
    // stable one is known, without a key, since the left-over held it. It gets the key the
    // portal asked for, as the person would give it in System Settings (flag 4: not the one
    // stored).
    const QDBusMessage set = bus.call(
        accelCall(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("setShortcut"),
                  {QStringList{stable, shortcutId, stable, description}, QVariant::fromValue(QList<int>{qtKey}), 4u}),
        QDBus::Block, callTimeoutMs);
    // The removed list stays filled, so the caller binds again in spite of this error and only
    // logs it.
    if (set.type() != QDBusMessage::ReplyMessage)
        out.error = QStringLiteral("kglobalaccel did not set the key: ") + set.errorMessage();
    return out;
}

} // namespace

void GlobalShortcutsPortal::removeLeftOvers(const QString &key, const QString &why)
{
    // Set before the outcome is known, so a sweep that fails is not repeated either.
    leftOversRemoved = true;
    const quint64 generation = ++watchGeneration;
    // Reads the portal's key text, for example "Ctrl+Shift+2", as Qt's portable spelling and takes
    // its first combination as the number kglobalaccel uses.
    const int qtKey = QKeySequence::fromString(key, QKeySequence::PortableText)[0].toCombined();
    QStringList descriptions = olderDescriptions;
    // A left-over may carry the current description as well as one of the older ones.
    descriptions.prepend(description);
    auto *sweep = new QFutureWatcher<LeftOverSweep>(this);
    // Connected before setFuture() below, so that a quick finish is not missed. The handler runs
    // in this object's thread.
    connect(sweep, &QFutureWatcher<LeftOverSweep>::finished, this, [this, sweep, why, generation] {
        sweep->deleteLater();
        // After an unbind() or a new bind() the outcome no longer matters, though what was removed
        // stays removed.
        if (generation != watchGeneration)
            return;
        const LeftOverSweep result = sweep->result();
        // Nothing was freed, so a second bind would end the same way; the first reason is
        // reported, with the sweep's own error added.
        if (result.removed.isEmpty()) {
            fail(result.error.isEmpty() ? why : why + QStringLiteral("; ") + result.error);
            return;
        }
        appLog(QStringLiteral("hotkey: removed the KDE shortcut components older versions left (%1)%2; binding again")
                   .arg(result.removed.join(QStringLiteral(", ")),
                        result.error.isEmpty() ? QString() : QStringLiteral(", not all: ") + result.error));
        // The new session takes the old one's name: the portal must be done with the old one
        // first (xdg-desktop-portal 1.16 aborts when a session is freed after another of its
        // name was made), so it is closed and waited for, and the new one asked a moment later.
        if (!session.isEmpty()) {
            // Blocks this thread for up to 2 seconds, and the result is not looked at.
            bus.call(QDBusMessage::createMethodCall(Portal::service, session, QStringLiteral("org.freedesktop.portal.Session"),
                                                    QStringLiteral("Close")),
                     QDBus::Block, 2000);
            // Cleared so that the unbind() inside bind() does not close it a second time.
            session.clear();
        }
        // The generation is tested again, as an unbind() may come within the 500 ms.
        QTimer::singleShot(500, this, [this, generation] {
            if (generation == watchGeneration)
                bind(wanted, description);
        });
    });
    // QtConcurrent copies the arguments, so the worker does not touch this object's members while
    // the main thread changes them.
    sweep->setFuture(QtConcurrent::run(sweepLeftOvers, bus, sessionToken_, description, descriptions, qtKey));
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage &message)
{
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> args = message.arguments();
    // Presses that arrive before the binding is confirmed are dropped, as are messages too short
    // to hold a session and an id.
    if (args.size() < 2 || !boundOk)
        return;
    const QString sessionHandle = args[0].value<QDBusObjectPath>().path();
    // The subscription covers each session the portal announces, so both the session and the id
    // have to match.
    if (sessionHandle == session && args[1].toString() == shortcutId)
        emit activated();
}
