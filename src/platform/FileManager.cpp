// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"

#include "base/Log.h"
#include "base/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace {
std::function<void(const QString &, const QString &)> &failureHandler()
{
    static std::function<void(const QString &, const QString &)> handler;
    return handler;
}

void failed(const QString &dir, const QString &reason)
{
    appLog(QStringLiteral("open folder failed: ") + dir + QStringLiteral(": ") + reason);
    if (failureHandler())
        failureHandler()(dir, reason);
}
} // namespace

void setFolderOpenFailureHandler(std::function<void(const QString &dir, const QString &reason)> handler)
{
    failureHandler() = std::move(handler);
}

void openFolderInDesktop(const QString &dir)
{
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({QUrl::fromLocalFile(dir).toString()});
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, dir](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(dir, QStringLiteral("xdg-open could not be run (") + opener->errorString() + QLatin1Char(')'));
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, dir](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            failed(dir, QStringLiteral("xdg-open crashed"));
        else if (code != 0)
            failed(dir, QStringLiteral("xdg-open exited with status %1").arg(code));
        opener->deleteLater();
    });
    opener->start();
}

void openOutputFolder(const Preferences &prefs)
{
    const QString dir = outputDir(prefs);
    QDir().mkpath(dir);
    openFolderInDesktop(dir);
}
