// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"
#include "shortcut/HotKeyGrabber.h"

// A session with nothing of its own: no primary grab, no global shortcut, an ordinary
// full-screen overlay window that gets the keys by being active, and Qt's clipboard. The
// offscreen tests run on it; with the grim fallback it serves a Wayland session until
// that has a platform of its own.
class NullPlatform : public Platform {
public:
    enum class Fallback { none, grim };
    explicit NullPlatform(Fallback fallback = Fallback::none) : fallback(fallback) {}

    QString name() const override;

    QList<QScreen *> captureScreens() const override;
    bool screenRecordingGranted() const override { return false; }
    void grab(const QList<ScreenInfo> &screens, GrabDone done) override;
    void fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done) override;

    std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber() override;
    void installKeyNames() override;

    Qt::WindowFlags overlayWindowFlags() const override { return {}; }
    void showOverlay(QWidget &window, QScreen *screen, quint32 serverBackground) override;
    bool grabKeyboard(QWidget &) override { return false; }
    void releaseKeyboard(QWidget &) override {}
    bool overlayHasKeyboard(const QWidget &window, bool grabHeld) const override;

    Clipboard &clipboard() override;

private:
    Fallback fallback;
};

// The hotkey where a session offers none: every grab fails as unavailable.
class NoHotKeyGrabber final : public HotKeyGrabber {
public:
    int grab(const Shortcut &) override { return unavailableStatus; }
    void release() override {}
};
