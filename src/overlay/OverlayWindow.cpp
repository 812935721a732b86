// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/OverlayWindow.h"

#include "base/Log.h"
#include "platform/Platform.h"

#include <QScreen>

// Covers one screen with a borderless window around a content view and gets it the keyboard
// through the platform. showAndTakeKeys shows the window before it grabs, because no grab is asked
// for while the window is hidden; withdraw releases before it hides. keyboardHeld keeps the
// platform's last answer so that grabs and releases stay paired. setTyping suspends the grab, and
// grabLetGo remembers that it is owed back.
OverlayWindow::OverlayWindow(QScreen *screen, Platform &platform_)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | platform_.overlayWindowFlags()),
      platform(platform_), screen_(screen)
{
    // Closing keeps the object; the controller drops it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    if (screen_) {
        setScreen(screen_);
        setGeometry(screen_->geometry());
    }
}

void OverlayWindow::setContentView(QWidget *view)
{
    content = view;
    view->setParent(this);
    view->setGeometry(rect());
}

void OverlayWindow::setContentView(QWidget *view, QPoint origin)
{
    content = view;
    contentOrigin = origin;
    view->setParent(this);
    view->move(-origin);
}

void OverlayWindow::resizeEvent(QResizeEvent *)
{
    // Only the offset is applied again here, as the child keeps its own size. An origin of (1920,
    // 0) puts the child at (-1920, 0).
    if (content && contentOrigin)
        content->move(-*contentOrigin);
    else if (content)
        content->setGeometry(rect());
}

void OverlayWindow::showAndTakeKeys()
{
    platform.showOverlay(*this, screen_, serverBackground);
    grabKeyboardNow();
}

void OverlayWindow::withdraw()
{
    // Forgets the suspended grab, so a later setTyping(false) does not take it back.
    grabLetGo = false;
    releaseKeyboardNow();
    hide();
}

void OverlayWindow::setTyping(bool on)
{
    if (on == typing)
        return;
    typing = on;
    if (on) {
        // Without a grab there is nothing to suspend, and grabLetGo stays false, so the end of
        // typing takes none.
        if (!keyboardHeld)
            return;
        releaseKeyboardNow();
        grabLetGo = true;
        // The keys come through the focus now; the window still has it unless something
        // took it meanwhile.
        activateWindow();
        return;
    }
    if (grabLetGo && isVisible()) {
        grabKeyboardNow();
        if (!keyboardHeld)
            appLog(QStringLiteral("overlay key grab not taken again after a note; keys follow the focus"));
    }
    grabLetGo = false;
}

bool OverlayWindow::hasKeys() const
{
    // While typing, the missing grab is intended, so being active decides.
    if (grabLetGo)
        return isVisible() && isActiveWindow();
    return isVisible() && platform.overlayHasKeyboard(*this, keyboardHeld);
}

void OverlayWindow::grabKeyboardNow()
{
    if (keyboardHeld || !isVisible())
        return;
    keyboardHeld = platform.grabKeyboard(*this);
}

void OverlayWindow::releaseKeyboardNow()
{
    if (!keyboardHeld)
        return;
    platform.releaseKeyboard(*this);
    keyboardHeld = false;
}
