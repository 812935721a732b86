// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <memory>
#include <mutex>

class ScreenshotPortal;

// An X11 session: the root window is grabbed through shared memory (ScreenGrab), the hotkey
// is a passive key grab on the root window, and the overlay is an override-redirect window
// that takes the keyboard with a grab while it is shown.
//
// Under Xwayland (Qt on xcb inside a Wayland session) the root window shows no Wayland
// window and an X client's key grab sees only keys typed into other X clients: the grab is
// left to grim and no hotkey is possible. The overlay window works as on X11.
//
// In a Flatpak sandbox, where no screenshot tool of the system runs, the fallback is the
// desktop portal's Screenshot call.
class X11Platform final : public Platform {
public:
    enum class Session { x11, xwayland };
    explicit X11Platform(Session session);
    ~X11Platform() override;

    QString name() const override;

    QList<QScreen *> captureScreens() const override;
    bool screenRecordingGranted() const override { return true; }
    void warmUp() override;
    void grab(const QList<ScreenInfo> &screens, GrabDone done) override;
    void fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done) override;
    // What failed, said as it is: the X server's screen grab and the fallback tool (missing,
    // or how it failed), with the log's folder and, when the tool is missing, the command
    // that installs it. No permission is involved on X11.
    GrabAdvice grabFailureAdvice() const override;
    QList<QRect> windowFrames(const QList<quintptr> &skip) const override;
    void whenOffScreen(const QList<quintptr> &hidden, std::function<void()> then) override;

    bool hasXEmbedTrays() const override { return true; }
    bool xembedTrayPresent() const override;
    bool parentlessMenusPopUp() const override { return true; }

    // XTest wheel input; none under Xwayland, where it reaches X clients only.
    std::unique_ptr<PageScroller> makePageScroller() override;

    std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber() override;
    void installKeyNames() override;

    Qt::WindowFlags overlayWindowFlags() const override;
    void showOverlay(QWidget &window, QScreen *screen, quint32 serverBackground) override;
    bool grabKeyboard(QWidget &window) override;
    void releaseKeyboard(QWidget &window) override;
    bool overlayHasKeyboard(const QWidget &window, bool grabHeld) const override;

    Clipboard &clipboard() override;
    QString connectionLost() const override;

private:
    Session session;
    std::unique_ptr<ScreenshotPortal> portal;
    // What the last capture tried and how each way failed; written by the grab's workers.
    struct Failures {
        std::mutex lock;
        QString grab;     // the primary grab's reason
        QString fallback; // the fallback tool's
        bool toolMissing = false;
    };
    std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
};
