// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

struct xkb_keymap;
typedef struct xcb_connection_t xcb_connection_t;

// What a key shows under the X keyboard layout, for Shortcut::keyName. The key is read
// through the first Latin-capable layout of the active keymap (one whose key at the A
// position gives a Latin letter), with no modifiers, so a user switched to Russian or
// Greek still sees the Latin names of the keys.
class KeyboardLayout {
public:
    // Reads the active keymap through this connection on every call, so layout changes
    // show at once. Not owned; null names keys as on a US keyboard.
    explicit KeyboardLayout(xcb_connection_t *connection);

    // The key's text, not upper-cased; empty when it shows nothing.
    QString keyText(uint32_t virtualCode) const;

    // The rule over one keymap:
    // - no keymap, or no Latin-capable layout in it: the key as on a US keyboard;
    // - a key of the digit row: its digit (Vietnamese, Czech or French layouts put letters
    //   there, yet the key is known by its digit);
    // - otherwise the first printable character of the key's levels, the unshifted level
    //   first (a keypad key with Num Lock off shows its digit on the next level);
    // - nothing printable: empty.
    static QString keyText(xkb_keymap *keymap, uint32_t virtualCode);

private:
    xcb_connection_t *connection;
};
