// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstanceService.h"

#include "app/CaptureRequest.h"
#include "base/CommandLine.h"
#include "base/Log.h"
#include "editor/Editors.h"
#include "ocr/ReadTextCommand.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

InstanceService::InstanceService(QObject *parent) : QObject(parent)
{
    // Parented to this object, which both frees the adaptor and lets ExportAdaptors in claim()
    // find it.
    new CaptureInterface(this);
}

CaptureInterface::CaptureInterface(InstanceService *service) : QDBusAbstractAdaptor(service), service_(service) {}

// The returned map is not sent: captureWithOptions() marks the call as delayed, so the answer goes
// out later as a message of its own.
QVariantMap CaptureInterface::Capture(const QVariantMap &options, const QDBusMessage &call)
{
    service_->captureWithOptions(options, call);
    return {};
}

bool InstanceService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // The object first: a call queued for the name (a bus-started instance) is delivered the
    // moment the name is ours.
    bus.registerObject(QLatin1String(CaptureRequest::path), this,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAdaptors);
    // Without queueing, a taken name is reported at once instead of being handed over when its
    // owner exits. Refusing replacement keeps a later instance from taking it.
    const auto reply = bus.interface()->registerService(QLatin1String(CaptureRequest::serviceName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    // Undoes the export made before the name was requested, since this process stays connected to
    // the bus without the name.
    bus.unregisterObject(QLatin1String(CaptureRequest::path));
    return false;
}

bool InstanceService::askToShow(const QString &word, QString *error)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(CaptureRequest::serviceName), QLatin1String(CaptureRequest::path),
                                       QLatin1String(CaptureRequest::interface), QStringLiteral("Show"));
    call.setArguments({word});
    // With no instance running, the call must come back as an error rather than have the bus start
    // the program.
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = QStringLiteral("the running Tessel did not open its window: ") + reply.errorMessage();
    return false;
}

bool InstanceService::askToEdit(const QString &path, const QByteArray &picture, QString *error)
{
    // Null, not empty, selects the bytes: an empty but non-null path still goes to Edit, which
    // refuses it as not absolute.
    const bool file = !path.isNull();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(CaptureRequest::serviceName), QLatin1String(CaptureRequest::path),
        QLatin1String(CaptureRequest::interface), file ? QStringLiteral("Edit") : QStringLiteral("EditData"));
    call.setArguments({file ? QVariant(path) : QVariant(picture)});
    call.setAutoStartService(false);
    // The instance decodes the picture before it answers.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 60000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // A BadImage message already reads "PATH: why", so it is passed on unchanged; other errors, a
    // timeout among them, get a prefix.
    if (error)
        *error = reply.errorName() == QLatin1String("org.merrow.tessel.Error.BadImage")
                     ? reply.errorMessage()
                     : QStringLiteral("the running Tessel did not open the picture: ") + reply.errorMessage();
    return false;
}

void InstanceService::start(std::function<void()> capture, std::function<void(const QString &)> show,
                            CaptureWith captureWith)
{
    // The handlers are stored before the queue is drained, because queued requests look them up
    // only when they run.
    capture_ = std::move(capture);
    show_ = std::move(show);
    captureWith_ = std::move(captureWith);
    started_ = true;
    std::vector<std::function<void()>> queued;
    // Emptying the member first means that a second start() replaces the handlers without
    // repeating old requests.
    queued.swap(waiting_);
    for (auto &request : queued)
        request();
}

// Runs the request inside the caller's D-Bus call once started, otherwise after that call has
// returned. Whatever needs the call's context, such as an error reply, must therefore be done
// before coming here.
void InstanceService::run(std::function<void()> request)
{
    if (started_)
        request();
    else
        waiting_.push_back(std::move(request));
}

void InstanceService::Capture()
{
    run([this] {
        if (capture_)
            capture_();
    });
}

void InstanceService::Show(const QString &window)
{
    // Checked before queueing, while the call can still be answered with an error.
    if (!CommandLine::windowWords().contains(window)) {
        sendErrorReply(QStringLiteral("org.merrow.tessel.Error.UnknownWindow"),
                       QStringLiteral("no window named '%1' (%2)").arg(window, CommandLine::windowWords().join(QStringLiteral(", "))));
        return;
    }
    run([this, window] {
        if (show_)
            show_(window);
    });
}

void InstanceService::captureWithOptions(const QVariantMap &map, const QDBusMessage &call)
{
    // The answer may come much later (a delay, the user marking the picture up).
    call.setDelayedReply(true);
    // Holds its own copy of the message, so it can answer after this method has returned. An empty
    // error name selects the result; otherwise the error and its message are sent.
    auto reply = [call](const QString &error, const QString &message, const QVariantMap &result) {
        QDBusConnection::sessionBus().send(error.isEmpty() ? call.createReply(QVariant(result))
                                                           : call.createErrorReply(error, message));
    };
    QString why;
    // Bad options are refused at once, even before start(); only valid ones wait in the queue.
    const std::optional<CaptureOptions> options = CaptureOptions::fromMap(map, &why);
    if (!options) {
        reply(QLatin1String(CaptureError::invalidArgs), why, {});
        return;
    }
    // Both branches lead to an answer, because with a delayed reply the caller would otherwise
    // wait until its own timeout. The handler may be empty, as start() defaults it.
    run([this, options = *options, reply] {
        if (captureWith_)
            captureWith_(options, reply);
        else
            reply(QLatin1String(CaptureError::notPossible), QStringLiteral("this Tessel takes no capture options"), {});
    });
}

// Shared end of Edit and EditData: a null picture means that reading failed, and `error` says why.
// `source` names the input in the log and the reply, while `title` goes to the editor.
void InstanceService::openEditor(const QImage &picture, const QString &title, const QString &source,
                                 const QString &error)
{
    if (picture.isNull()) {
        appLog(QStringLiteral("edit refused: ") + source + QStringLiteral(": ") + error);
        sendErrorReply(QStringLiteral("org.merrow.tessel.Error.BadImage"), source + QStringLiteral(": ") + error);
        return;
    }
    run([this, picture, title] {
        if (edit)
            edit(picture, title);
    });
}

void InstanceService::Edit(const QString &path)
{
    // A relative path would be resolved against this process's working directory, not the
    // caller's.
    if (!QDir::isAbsolutePath(path)) {
        sendErrorReply(QStringLiteral("org.merrow.tessel.Error.RelativePath"),
                       QStringLiteral("'%1' is not an absolute path").arg(path));
        return;
    }
    QString error;
    const QImage picture = ReadTextCommand::readImageFile(path, &error);
    // For /home/ann/shot.png the title is "shot.png", while an error names the full path.
    openEditor(picture, QFileInfo(path).fileName(), path, error);
}

void InstanceService::EditData(const QByteArray &bytes)
{
    QString error;
    const QImage picture = ReadTextCommand::decodeImage(bytes, &error);
    openEditor(picture, Editors::standardInputTitle(), QStringLiteral("standard input"), error);
}
