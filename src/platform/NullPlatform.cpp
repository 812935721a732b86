// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NullPlatform.h"

#include "platform/FallbackGrab.h"
#include "platform/SystemClipboard.h"
#include "shortcut/Shortcut.h"

#include <QWidget>

// Answers the platform calls with the plainest means Qt has, for a session without special
// support. The primary grab yields only null grabs, and the fallback grab does the same unless the
// grim fallback was chosen at construction. That one choice also decides the name reported here.
QString NullPlatform::name() const
{
    return fallback == Fallback::grim ? QStringLiteral("wayland") : QStringLiteral("null");
}

QList<QScreen *> NullPlatform::captureScreens() const
{
    return screenUnderPointer();
}

void NullPlatform::grab(const QList<ScreenInfo> &screens, GrabDone done)
{
    answerLater(screens.size(), std::move(done));
}

void NullPlatform::fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done)
{
    if (fallback == Fallback::none) {
        answerLater(screens.size(), std::move(done));
        return;
    }
    // Running the tool blocks its thread until the tool ends, so it is kept off the main thread,
    // which goes on handling events.
    grabEachOffMainThread(
        screens,
        [](const ScreenInfo &screen) {
            return Grab(FallbackGrab::screencapture(FallbackCommand::Tool::grim, screen));
        },
        std::move(done));
}

std::unique_ptr<HotKeyGrabber> NullPlatform::makeHotKeyGrabber()
{
    return std::make_unique<NoHotKeyGrabber>();
}

void NullPlatform::installKeyNames()
{
    // Keys are named as on a US keyboard.
    Shortcut::setKeyTranslator({});
}

// The screen and the server background go unused: the window fills the screen it is already on.
void NullPlatform::showOverlay(QWidget &window, QScreen *, quint32)
{
    window.showFullScreen();
    window.raise();
    window.activateWindow();
}

bool NullPlatform::overlayHasKeyboard(const QWidget &window, bool) const
{
    return window.isActiveWindow();
}

Clipboard &NullPlatform::clipboard()
{
    return systemClipboard();
}
