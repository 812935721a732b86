// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QStringList>

#include <memory>

class ScreenshotPortal;

// A Wayland session (Qt on its wayland platform). A client sees neither the global pointer
// nor other clients' pixels, so:
// - a capture freezes every output, one overlay on each;
// - the grab is, best first, the wlroots screencopy protocol spoken by the program itself
//   (sway and its kin), else the desktop portal's Screenshot call (GNOME, KDE); grim is the
//   fallback tool. In a Flatpak sandbox the portal is the only way;
// - the global shortcut goes through the GlobalShortcuts portal where the desktop offers it
//   (KDE Plasma, GNOME 48 and later); elsewhere none is possible and the user binds
//   `tessel --capture` in the desktop's own settings.
class WaylandPlatform final : public Platform {
public:
    enum class GrabPath { unknown, screencopy, portal, none };

    WaylandPlatform();
    ~WaylandPlatform() override;

    QString name() const override { return QStringLiteral("wayland"); }

    QList<QScreen *> captureScreens() const override;
    bool screenRecordingGranted() const override;
    void warmUp() override;
    void grab(const QList<ScreenInfo> &screens, GrabDone done) override;
    void fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done) override;
    GrabAdvice grabFailureAdvice() const override;
    // Where the grab is the Screenshot portal's, its interactive request: the desktop's dialog
    // (GNOME, KDE) lets the user pick the window. The wlroots desktops' portal has no such
    // dialog (it hands back the whole output), so none is offered there.
    bool offersWindowChoice() const override;
    void chooseWindow(std::function<void(ChosenPicture)> done) override;

    std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber() override;
    void installKeyNames() override;

    bool knowsPointer() const override { return false; }
    Qt::WindowFlags overlayWindowFlags() const override { return {}; }
    void showOverlay(QWidget &window, QScreen *screen, quint32 serverBackground) override;
    // The surface's first frame callback after it was shown: the compositor has drawn it.
    void whenPresented(QWidget &window, std::function<void()> done) override;
    bool grabKeyboard(QWidget &) override { return false; }
    void releaseKeyboard(QWidget &) override {}
    bool overlayHasKeyboard(const QWidget &window, bool grabHeld) const override;

    Clipboard &clipboard() override;
    // A Wayland client is offered the clipboard only while one of its windows has the
    // keyboard; a tray item is chosen while none has. Where Qt sees no picture, wl-paste
    // reads it (through the compositor's data-control protocol on wlroots and KDE, else by
    // a surface of its own that takes the focus for a moment).
    void readClipboardPicture(std::function<void(ClipboardPicture)> done) override;

    // The grab this session offers, found once (the first call asks the compositor and the
    // session bus).
    GrabPath grabPath() const;

    // The command that lets the program with this application id (empty outside a sandbox)
    // take screenshots through the portal without asking.
    static QString permissionCommand(const QString &appId);

private:
    mutable GrabPath path = GrabPath::unknown;
    mutable QString screencopyMissing; // why screencopy is not offered
    std::unique_ptr<ScreenshotPortal> portal;
    // What the last capture tried and how each way failed, for the log and the alert.
    QStringList failures;
    bool portalRefused = false;
    bool grimMissing = false;
};
