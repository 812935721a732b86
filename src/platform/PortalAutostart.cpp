// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortalAutostart.h"

#include "platform/Portal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

namespace {

// Receives the one Response of a request object.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    // Read only once answered is true, so this starting value never reaches an error message.
    uint code = 2;
    QVariantMap results;
    QEventLoop loop;

public slots:
    // A quit() on a loop that is not running has no effect, so setEnabled tests answered before
    // entering the loop as well as after it.
    void onResponse(uint responseCode, const QVariantMap &responseResults)
    {
        answered = true;
        code = responseCode;
        results = responseResults;
        loop.quit();
    }
};

} // namespace

PortalAutostart::PortalAutostart(QString stateFile, QDBusConnection bus, int answerWithinMs)
    : stateFile_(std::move(stateFile)), bus_(std::move(bus)), answerWithinMs_(answerWithinMs)
{
}

QString PortalAutostart::stateFile() const
{
    if (!stateFile_.isEmpty())
        return stateFile_;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tessel/login-item");
}

bool PortalAutostart::isEnabled() const
{
    // The file's existence alone is the state; the text setEnabled puts in it is not read.
    return QFileInfo::exists(stateFile());
}

bool PortalAutostart::setEnabled(bool enabled, QString *error)
{
    // Callers may pass a null error. The result is always false, so a failure can be written as
    // one return statement.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!bus_.isConnected())
        return fail(QStringLiteral("no session bus to reach the Background portal"));

    // The request object the portal will make: its signal is watched before the call, or a
    // quick answer would be lost.
    const QString token = QStringLiteral("tessel%1").arg(QRandomGenerator::global()->generate());
    // Not const: it is replaced below if the reply names another path, so that unwatch and Close
    // act on the request that really exists.
    QString requestPath = Portal::requestPath(bus_, token);
    ResponseWaiter waiter;
    const auto watch = [&](const QString &path) {
        return bus_.connect(Portal::service, path, Portal::requestInterface,
                            QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    };
    const auto unwatch = [&](const QString &path) {
        bus_.disconnect(Portal::service, path, Portal::requestInterface,
                        QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    };
    watch(requestPath);

    QDBusMessage call = QDBusMessage::createMethodCall(Portal::service, Portal::path,
                                                       QStringLiteral("org.freedesktop.portal.Background"),
                                                       QStringLiteral("RequestBackground"));
    // handle_token makes the request's path predictable, which is what lets it be watched before
    // the call. The autostart flag carries the wanted state, so the same call serves switching on
    // and switching off.
    const QVariantMap options{
        {QStringLiteral("handle_token"), token},
        // What the desktop shows when it asks: the settings window's own words for it.
        {QStringLiteral("reason"), QCoreApplication::translate("SettingsWindow", "Mở Tessel khi đăng nhập")},
        {QStringLiteral("autostart"), enabled},
        {QStringLiteral("commandline"), QStringList{QStringLiteral("tessel")}},
        {QStringLiteral("dbus-activatable"), false}};
    call << QString() << options;
    // This reply only names the request object; the decision comes later as its Response. The time
    // limit applies to each wait separately: with 60000, up to 60 s here and up to 60 s more in
    // the loop below.
    const QDBusReply<QDBusObjectPath> reply = bus_.call(call, QDBus::Block, answerWithinMs_);
    if (!reply.isValid()) {
        unwatch(requestPath);
        return fail(QStringLiteral("the Background portal failed: ") + reply.error().message());
    }
    // Portals before version 0.9 choose the request's path themselves.
    if (reply.value().path() != requestPath) {
        // The old path is dropped before the variable is overwritten, since unwatch needs the same
        // path that watch was given.
        unwatch(requestPath);
        requestPath = reply.value().path();
        watch(requestPath);
    }
    if (!waiter.answered) {
        // The loop is the timer's context object, so a timer still pending when the answer comes
        // first dies with the waiter and fires on nothing.
        QTimer::singleShot(answerWithinMs_, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    unwatch(requestPath);
    // Both the timer and the slot end the loop, so only answered tells a timeout from a Response.
    if (!waiter.answered) {
        // Withdraws the request, so it does not stay open after the caller has been told it
        // failed. Nothing depends on the result, hence no blocking.
        bus_.call(QDBusMessage::createMethodCall(Portal::service, requestPath, Portal::requestInterface,
                                                 QStringLiteral("Close")),
                  QDBus::NoBlock);
        return fail(QStringLiteral("the Background portal gave no answer in %1 s").arg(answerWithinMs_ / 1000));
    }
    if (waiter.code != 0)
        return fail(QStringLiteral("the Background portal refused the request (response %1)").arg(waiter.code));
    // The portal's answer decides what is recorded, not the wanted state. A missing key reads as
    // false, so switching on then counts as not allowed.
    const bool autostart = waiter.results.value(QStringLiteral("autostart")).toBool();
    if (enabled && !autostart)
        return fail(QStringLiteral("the desktop did not allow Tessel to start at login"));

    const QString state = stateFile();
    // A file that is already absent is a success; only a file that exists and cannot be removed is
    // an error.
    if (!autostart) {
        if (QFile::exists(state) && !QFile::remove(state))
            return fail(QStringLiteral("cannot remove %1").arg(state));
        return true;
    }
    // Opening a file creates the file but not its folders. If the folder cannot be made, the open
    // below fails and reports it.
    QDir().mkpath(QFileInfo(state).path());
    QFile file(state);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1: %2").arg(state, file.errorString()));
    file.write("autostart granted by the Background portal\n");
    return true;
}

#include "PortalAutostart.moc"
