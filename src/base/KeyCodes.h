// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>
#include <cstdint>
#include <optional>

class QKeyEvent;
class QString;

// Key codes in the model (the shortcut, the canvas keys, the self-check) are position-based
// virtual key codes of the classic layout-independent table: 0 is the key labelled A on an
// ANSI keyboard, 19 the "2" key, 53 Escape, 123-126 the arrows. One table maps them to and
// from X11 key codes (evdev code + 8), so both name the same physical keys.
namespace KeyCodes {

inline constexpr uint32_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9, b = 11,
                          q = 12, w = 13, e = 14, r = 15, y = 16, t = 17, one = 18, two = 19, three = 20,
                          four = 21, six = 22, five = 23, equal = 24, nine = 25, seven = 26, minus = 27,
                          eight = 28, zero = 29, rightBracket = 30, o = 31, u = 32, leftBracket = 33, i = 34,
                          p = 35, returnKey = 36, l = 37, j = 38, quote = 39, k = 40, semicolon = 41,
                          backslash = 42, comma = 43, slash = 44, n = 45, m = 46, period = 47, tab = 48,
                          space = 49, grave = 50, deleteKey = 51, escape = 53, keypadEnter = 76,
                          forwardDelete = 117, left = 123, right = 124, down = 125, up = 126;

// X11 key code of a virtual key code; nothing for codes without a physical key here.
std::optional<uint32_t> toX11(uint32_t virtualCode);
// Virtual key code of an X11 key code; nothing for keys the table does not know.
std::optional<uint32_t> fromX11(uint32_t x11Code);
// The virtual key code of a key event: from its X11 key code when the event carries one,
// else from its Qt key on a US layout (events synthesized in tests carry no native code).
std::optional<uint32_t> fromEvent(const QKeyEvent &event);
// The virtual key code of a Qt key as it sits on a US layout.
std::optional<uint32_t> fromQtKey(int qtKey, bool keypad);
// The character on the key's cap on a US keyboard, unshifted ("a", "2", "/"); empty for
// keys that show none (arrows, Escape, function keys...).
QString usLabel(uint32_t virtualCode);
// True for the modifier keys themselves (Shift, Control, Alt, Super, Caps Lock...).
bool isModifierKey(int qtKey);

} // namespace KeyCodes
