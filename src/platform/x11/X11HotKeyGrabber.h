// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/HotKeyGrabber.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct xcb_connection_t xcb_connection_t;

// The global hotkey on X11: a passive grab of the key and its modifiers on every root
// window, once for each state of Num Lock and Caps Lock, so the hotkey works whichever is on.
// The grab is made on Qt's own connection, where the presses then arrive; they are picked
// out of Qt's event stream by a native event filter.
class X11HotKeyGrabber : public HotKeyGrabber, public QAbstractNativeEventFilter {
public:
    // X11's BadValue: the key has no X key code.
    static constexpr int noKeyStatus = 2;

    // Not owned; null makes every grab fail with unavailableStatus.
    explicit X11HotKeyGrabber(xcb_connection_t *connection);
    ~X11HotKeyGrabber() override;

    int grab(const Shortcut &shortcut) override;
    void release() override;

    // The X modifier mask of a shortcut's modifiers with the masks of this server.
    uint16_t x11Modifiers(uint32_t mods) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Masks {
        uint16_t numLock = 0;
        uint16_t super = 0;
        uint16_t alt = 0;
    };
    Masks readMasks() const;

    xcb_connection_t *connection;
    Masks masks;
    uint8_t grabbedKey = 0; // 0: nothing grabbed
    uint16_t grabbedModifiers = 0;
    // (root, modifiers) pairs grabbed now.
    std::vector<std::pair<uint32_t, uint16_t>> grabs;
    // True between a press and its release: keys held down repeat as further presses.
    bool held = false;
};
