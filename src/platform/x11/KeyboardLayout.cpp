// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/KeyboardLayout.h"

#include "base/KeyCodes.h"
#include "shortcut/Shortcut.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <memory>

namespace {

// Finds the text a key shows by asking the X server for the core keyboard's keymap and searching
// it. The member keyText builds a fresh keymap on each call and hands it to the static keyText,
// which chooses a layout and walks the key's levels. A step that fails on the way passes a null
// keymap instead, so the key is named as on a US keyboard. The two deleters release the xkb
// objects when that call returns, after the text has been copied into a QString.
struct ContextFree {
    void operator()(xkb_context *c) const { xkb_context_unref(c); }
};
struct KeymapFree {
    void operator()(xkb_keymap *k) const { xkb_keymap_unref(k); }
};

// The printable text of a keysym; empty for dead keys, control and combining characters.
QString printable(xkb_keysym_t sym)
{
    const char32_t c = xkb_keysym_to_utf32(sym);
    if (c == 0)
        return {};
    // Return and Escape do map to characters, but to control codes, so a nonzero value alone does
    // not make a keysym printable.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return {};
    default:
        // Built from UCS-4 because a character above U+FFFF takes two QChars.
        return QString::fromUcs4(&c, 1);
    }
}

// The script test matters as much as the letter test: Cyrillic U+0430 is a letter too, but must
// not count.
bool isLatinLetter(xkb_keysym_t sym)
{
    const char32_t c = xkb_keysym_to_utf32(sym);
    return c != 0 && QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin;
}

// With the layouts Russian then US, layout 0 gives a Cyrillic letter at this key and is passed
// over, so 1 is returned.
std::optional<xkb_layout_index_t> firstLatinLayout(xkb_keymap *keymap)
{
    const xkb_keycode_t keyA = *KeyCodes::toX11(KeyCodes::a);
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keyA);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        const xkb_keysym_t *syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keyA, layout, 0, &syms) > 0 && isLatinLetter(syms[0]))
            return layout;
    }
    return std::nullopt;
}

bool isDigitRowKey(uint32_t code)
{
    switch (code) {
    case KeyCodes::one:
    case KeyCodes::two:
    case KeyCodes::three:
    case KeyCodes::four:
    case KeyCodes::five:
    case KeyCodes::six:
    case KeyCodes::seven:
    case KeyCodes::eight:
    case KeyCodes::nine:
    case KeyCodes::zero:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyboardLayout::KeyboardLayout(xcb_connection_t *connection_) : connection(connection_) {}

QString KeyboardLayout::keyText(xkb_keymap *keymap, uint32_t virtualCode)
{
    if (!keymap)
        return KeyCodes::usLabel(virtualCode);
    const std::optional<xkb_layout_index_t> layout = firstLatinLayout(keymap);
    if (!layout || isDigitRowKey(virtualCode))
        return KeyCodes::usLabel(virtualCode);
    // A code without an X11 keycode ends up empty only here; without a Latin layout, usLabel has
    // already answered for it.
    const std::optional<uint32_t> key = KeyCodes::toX11(virtualCode);
    if (!key)
        return {};
    // The layout index was found on the A key, and this key may have fewer layouts; xkbcommon then
    // brings the index back into the key's range.
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, *key, *layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t *syms = nullptr;
        // A level can hold no keysym or several. The array belongs to the keymap and must not be
        // freed.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, *key, *layout, level, &syms);
        for (int i = 0; i < count; ++i)
            if (QString text = printable(syms[i]); !text.isEmpty())
                return text;
    }
    return {};
}

QString KeyboardLayout::keyText(uint32_t virtualCode) const
{
    if (!connection || xcb_connection_has_error(connection))
        return keyText(nullptr, virtualCode);
    // The keymap is read afresh each time because the user may switch layouts while the
    // program runs; naming a key is rare enough for the few round trips.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr))
        return keyText(nullptr, virtualCode);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return keyText(nullptr, virtualCode);
    const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return keyText(nullptr, virtualCode);
    const std::unique_ptr<xkb_keymap, KeymapFree> keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return keyText(keymap.get(), virtualCode);
}
