#include "capture/FallbackGrab.h"

#include "app/Log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

namespace {
// A tool that hangs must not keep the program from ever capturing again.
constexpr int toolTimeoutMs = 20000;
} // namespace

namespace FallbackGrab {

QImage run(const FallbackCommand &command, const QString &file)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(command.program, command.arguments);
    if (!process.waitForStarted()) {
        appLog(process.errorString());
        QFile::remove(file);
        return QImage();
    }
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    // The exit status is not looked at: the file says whether the tool did its work.
    QImage image(file);
    QFile::remove(file);
    return image;
}

QImage screencapture(FallbackCommand::Tool tool, const ScreenInfo &target, const Programs &programs)
{
    const QString file = FallbackCommand::temporaryFile(QDir::tempPath(), QUuid::createUuid());
    const bool grim = tool == FallbackCommand::Tool::grim;
    const FallbackCommand command = FallbackCommand::make(
        tool, grim ? programs.grim : programs.import, FallbackCommand::region(QRectF(target.nativeGeometry)), file);
    QImage image = run(command, file);
    // The ratio changes no pixels: 3840 across at ratio 2 counts as 1920 logical units.
    if (!image.isNull())
        image.setDevicePixelRatio(target.devicePixelRatio);
    return image;
}

} // namespace FallbackGrab
