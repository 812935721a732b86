// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"

#include "base/Log.h"
#include "base/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace {
using FailureHandler = std::function<void(const QString &, const QString &)>;

// Holds the folder handler in a function-local static, built on first use and empty until one is
// set. It returns a reference so that the setter can assign through it, and openInDesktop() takes
// the function itself rather than the handler's current value.
FailureHandler &failureHandler()
{
    static FailureHandler handler;
    return handler;
}

FailureHandler &fileFailureHandler()
{
    static FailureHandler handler;
    return handler;
}

// xdg-open on the local file or folder `target`; a failure is one log line (`what` and the
// target) and the handler, once the opener has ended.
void openInDesktop(const QString &target, const QString &what, FailureHandler &(*handler)())
{
    // Captures copies, because it runs after openInDesktop() has returned. The handler is looked
    // up at the time of the failure, so one installed while the opener runs is the one told; with
    // none set, the log line is all there is.
    const auto failed = [target, what, handler](const QString &reason) {
        appLog(what + target + QStringLiteral(": ") + reason);
        if (handler())
            handler()(target, reason);
    };
    // The process has to outlive this call, so it belongs to the application object and deletes
    // itself in whichever of the two slots below ends it.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({QUrl::fromLocalFile(target).toString()});
    opener->setStandardInputFile(QProcess::nullDevice());
    // A process that never started emits no finished signal, so that case is reported and cleaned
    // up here. Other errors are passed over: a crash also emits finished, and would be reported
    // twice.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(QStringLiteral("xdg-open could not be run (") + opener->errorString() + QLatin1Char(')'));
        opener->deleteLater();
    });
    // For example, status 3 for the folder /a is logged as "open folder failed: /a: xdg-open
    // exited with status 3".
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            failed(QStringLiteral("xdg-open crashed"));
        else if (code != 0)
            failed(QStringLiteral("xdg-open exited with status %1").arg(code));
        opener->deleteLater();
    });
    opener->start();
}
} // namespace

void setFolderOpenFailureHandler(std::function<void(const QString &dir, const QString &reason)> handler)
{
    failureHandler() = std::move(handler);
}

void openFolderInDesktop(const QString &dir)
{
    openInDesktop(dir, QStringLiteral("open folder failed: "), failureHandler);
}

void openFileInDesktop(const QString &path)
{
    openInDesktop(path, QStringLiteral("open file failed: "), fileFailureHandler);
}

void setFileOpenFailureHandler(std::function<void(const QString &path, const QString &reason)> handler)
{
    fileFailureHandler() = std::move(handler);
}

void openOutputFolder(const Preferences &prefs)
{
    const QString dir = outputDir(prefs);
    // Comes before the opening, since xdg-open fails on a path that does not exist.
    QDir().mkpath(dir);
    openFolderInDesktop(dir);
}
