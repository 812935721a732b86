// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FallbackGrab.h"

#include "base/Log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

namespace {
// A tool that hangs must not keep the program from ever capturing again.
constexpr int toolTimeoutMs = 20000;
} // namespace

namespace FallbackGrab {

// The file decides the outcome, not the exit status: a tool that exits with 1 but leaves a
// readable picture still yields an image. Once the tool has started, failure is settled only after
// the load, and both ways out delete the file.
QImage run(const FallbackCommand &command, const QString &file, QString *why)
{
    QProcess process;
    // Only stdout is thrown away. Stderr stays piped, because the failure line below quotes it.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(command.program, command.arguments);
    if (!process.waitForStarted()) {
        appLog(process.errorString());
        if (why)
            *why = process.errorString();
        QFile::remove(file);
        return QImage();
    }
    const bool finished = process.waitForFinished(toolTimeoutMs);
    if (!finished) {
        process.kill();
        // The killed tool must have ended before the file is loaded and deleted, or it could still
        // write to it afterwards.
        process.waitForFinished();
    }
    // The file says whether the tool did its work; when it did not, the log says why.
    QImage image(file);
    // The constructor above has already read the pixels into memory, so the image does not need
    // the file any more.
    QFile::remove(file);
    if (image.isNull()) {
        const QString message = QString::fromLocal8Bit(process.readAllStandardError()).simplified().left(300);
        // The timeout is tested first, since a tool killed here would otherwise be reported as
        // crashed.
        const QString how = !finished                                 ? QStringLiteral("timed out")
                            : process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                      : QStringLiteral("exit status %1").arg(process.exitCode());
        const QString line = QStringLiteral("%1 gave no image: %2%3")
                                 .arg(command.program, how, message.isEmpty() ? QString() : QStringLiteral(": ") + message);
        appLog(line);
        if (why)
            *why = line;
    }
    return image;
}

QImage screencapture(FallbackCommand::Tool tool, const ScreenInfo &target, const Programs &programs, QString *why)
{
    // A fresh UUID for each call keeps grabs that overlap from writing to the same file.
    const QString file = FallbackCommand::temporaryFile(QDir::tempPath(), QUuid::createUuid());
    const bool grim = tool == FallbackCommand::Tool::grim;
    const FallbackCommand command = FallbackCommand::make(
        tool, grim ? programs.grim : programs.import, FallbackCommand::region(QRectF(target.nativeGeometry)), file);
    QImage image = run(command, file, why);
    if (!image.isNull())
        image.setDevicePixelRatio(target.devicePixelRatio);
    return image;
}

} // namespace FallbackGrab
