// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/FallbackCommand.h"
#include "platform/ScreenInfo.h"

#include <QImage>

// The fallback grab: the desktop's own screenshot tool writes the target screen into a
// temporary PNG, which is loaded and deleted. The platform says which tool its session has
// (grim under Wayland, ImageMagick's import on X11).
namespace FallbackGrab {

// The programs to run; tests put their own in.
struct Programs {
    QString grim = QStringLiteral("grim");
    QString import = QStringLiteral("import");
};

// The target screen's image through `tool` at native resolution with the screen's device pixel
// ratio, or a null image. The tools count from the same origin as the screens (the root
// window, or the compositor's layout), so no other screen is needed. Any thread; blocks that
// thread until the tool has exited.
// `why`, when given, gets the reason of a failure (as logged).
QImage screencapture(FallbackCommand::Tool tool, const ScreenInfo &target, const Programs &programs = {},
                     QString *why = nullptr);

// Runs a prepared command that writes `file`, then loads the file and always deletes it.
// A tool that cannot be started is logged with the error text; one that writes nothing
// yields a null image and a log line with its exit status and what it wrote to stderr.
// `why`, when given, gets that text.
QImage run(const FallbackCommand &command, const QString &file, QString *why = nullptr);

} // namespace FallbackGrab
