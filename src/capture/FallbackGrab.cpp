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

QImage screencapture(const ScreenInfo &target, const ScreenInfo &primary, const Programs &programs)
{
    Q_UNUSED(primary);
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString file = FallbackCommand::temporaryFile(QDir::tempPath(), QUuid::createUuid());
    const FallbackCommand command =
        FallbackCommand::make(wayland ? FallbackCommand::Tool::grim : FallbackCommand::Tool::import,
                              wayland ? programs.grim : programs.import,
                              FallbackCommand::region(QRectF(target.nativeGeometry)), file);
    QImage image = run(command, file);
    if (!image.isNull())
        image.setDevicePixelRatio(target.devicePixelRatio);
    return image;
}

} // namespace FallbackGrab
