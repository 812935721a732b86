// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class Preferences;
class QKeyEvent;

// The one global capture shortcut: a position-based virtual key code (see KeyCodes) and a
// modifier mask in the classic event-manager bit layout below.
struct Shortcut {
    static constexpr uint32_t command = 0x100;  // ⌘, Super on Linux
    static constexpr uint32_t shift = 0x200;    // ⇧
    static constexpr uint32_t option = 0x800;   // ⌥, Alt
    static constexpr uint32_t control = 0x1000; // ⌃

    uint32_t code = 19; // the "2" key
    uint32_t mods = control | shift | command;

    bool operator==(const Shortcut &) const = default;

    // ⌃⇧⌘2.
    static constexpr Shortcut defaultShortcut() { return {}; }
    // The macOS screenshot shortcuts, refused so that users keep them apart from ours.
    static const std::array<Shortcut, 6> reserved;

    // The shortcut in effect: "hotkey.code" and "hotkey.mods". Nothing stored gives the
    // default; a stored code without mods gives no modifiers. A value that is not a whole
    // number or does not fit 32 bits also gives the default: a damaged file must not turn
    // into some arbitrary key grabbed from every application.
    static Shortcut saved(const Preferences &prefs);
    // Writes both keys together.
    void store(Preferences &prefs) const;

    // Glyphs in the fixed order ⌃⌥⇧⌘, then the key's name: "⌃⇧⌘2", "⌥⇧Space". The log
    // and the self-check's transcript use this form; scripts read it.
    QString display() const;
    // What a person reads: the Linux names in the same order, joined by "+":
    // "Ctrl+Shift+Super+2", "Alt+Shift+Space", "Ctrl+Super+Enter".
    QString label() const;
    // The message of the first rule this value breaks; nothing when it is acceptable.
    std::optional<QString> problem() const;
    // True when at least ⌃ or ⌘ is held with one more modifier (the modifier rule alone).
    bool hasEnoughModifiers() const;

    // The display name of a key: the fixed names of Space, Return, Tab and F1-F12, else the
    // key's character under the keyboard layout (upper-cased), else "?".
    static QString keyName(uint32_t code);

    // What the key of a virtual key code shows under the keyboard layout; empty when it
    // shows nothing. Installed by the platform; the default (and an empty translator) names
    // keys as they are printed on a US keyboard.
    using KeyTranslator = std::function<QString(uint32_t code)>;
    static void setKeyTranslator(KeyTranslator translator);
    static QString keyName(uint32_t code, const KeyTranslator &translator);

    // The modifier mask of Qt's modifier flags; Keypad and group-switch flags are dropped.
    static uint32_t modsFromQt(Qt::KeyboardModifiers modifiers);
    // The shortcut of a key press; nothing for a key without a virtual key code.
    static std::optional<Shortcut> fromEvent(const QKeyEvent &event);
};
