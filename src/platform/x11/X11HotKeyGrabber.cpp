// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11HotKeyGrabber.h"

#include "base/KeyCodes.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Holds one global hotkey as passive X key grabs and turns its presses into onPress calls. A grab
// first reads which modifier bits this server uses for Num Lock, Super and Alt, then asks for the
// key on each root window with each lock combination and records the grants. That record drives
// the ungrabbing, while the grabbed key, its modifiers and the held flag are what the event filter
// checks key events against. A new grab drops the previous one first, even if the new one then
// fails.
constexpr uint16_t lockMask = XCB_MOD_MASK_LOCK;
// The eight modifier bits of a key event's state (buttons and the XKB group sit above).
constexpr uint16_t modifierBits = 0xFF;

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(xcb_connection_t *connection_) : connection(connection_)
{
    if (connection && QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    release();
    if (connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Walks the server's modifier map, a flat table of eight rows with keycodes_per_modifier slots
// each: with 4 slots, row 6 (Mod4), slot 1 is entry 25 and its mask is 1 << 6 = 0x40. The first
// row holding a matching key wins. Num Lock has no fallback and stays 0 when no modifier carries
// it.
X11HotKeyGrabber::Masks X11HotKeyGrabber::readMasks() const
{
    Masks found;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (reply && symbols) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            const uint16_t mask = uint16_t(1u << modifier);
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                // Rows are padded with 0 where a modifier has fewer keys.
                if (code == 0)
                    continue;
                for (int column = 0; column < 4; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, column);
                    if (sym == XKB_KEY_Num_Lock && !found.numLock)
                        found.numLock = mask;
                    else if ((sym == XKB_KEY_Super_L || sym == XKB_KEY_Super_R) && !found.super)
                        found.super = mask;
                    else if ((sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R) && !found.alt)
                        found.alt = mask;
                }
            }
        }
    }
    if (symbols)
        xcb_key_symbols_free(symbols);
    std::free(reply);
    // The usual places where the server does not say.
    if (!found.super)
        found.super = XCB_MOD_MASK_4;
    if (!found.alt)
        found.alt = XCB_MOD_MASK_1;
    return found;
}

uint16_t X11HotKeyGrabber::x11Modifiers(uint32_t mods) const
{
    uint16_t x = 0;
    if (mods & Shortcut::control)
        x |= XCB_MOD_MASK_CONTROL;
    if (mods & Shortcut::shift)
        x |= XCB_MOD_MASK_SHIFT;
    if (mods & Shortcut::option)
        x |= masks.alt;
    if (mods & Shortcut::command)
        x |= masks.super;
    return x;
}

int X11HotKeyGrabber::grab(const Shortcut &shortcut)
{
    release();
    if (!connection || xcb_connection_has_error(connection))
        return unavailableStatus;
    const std::optional<uint32_t> key = KeyCodes::toX11(shortcut.code);
    // Core X key codes are 8 bits wide; the cast below would turn a larger value into another key.
    if (!key || *key > 255)
        return noKeyStatus;

    masks = readMasks();
    const uint16_t modifiers = x11Modifiers(shortcut.mods);
    std::vector<uint16_t> variants = {0, masks.numLock, lockMask, uint16_t(masks.numLock | lockMask)};
    // With Num Lock on 0x10 this gives 0, 0x02, 0x10, 0x12. With no Num Lock mask, 0, 0, 0x02,
    // 0x02 shrinks to 0, 0x02, so no combination is grabbed and recorded twice.
    std::sort(variants.begin(), variants.end());
    variants.erase(std::unique(variants.begin(), variants.end()), variants.end());

    // Send every grab, then collect the errors: a combination another client holds answers
    // BadAccess.
    struct Pending {
        xcb_void_cookie_t cookie;
        uint32_t root;
        uint16_t modifiers;
    };
    std::vector<Pending> pending;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it)) {
        for (const uint16_t variant : variants) {
            const uint16_t m = modifiers | variant;
            pending.push_back({xcb_grab_key_checked(connection, 1, it.data->root, m, xcb_keycode_t(*key),
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                               it.data->root, m});
        }
    }
    int status = 0;
    for (const Pending &p : pending) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, p.cookie)) {
            // The first error is the one reported, but the loop goes on so that every granted grab
            // is recorded for release().
            if (status == 0)
                status = error->error_code;
            std::free(error);
        } else {
            grabs.emplace_back(p.root, p.modifiers);
        }
    }
    // Set before the rollback: release() needs the key code to undo the grabs that did succeed.
    grabbedKey = uint8_t(*key);
    grabbedModifiers = modifiers;
    held = false;
    if (status != 0) {
        release();
        return status;
    }
    return 0;
}

void X11HotKeyGrabber::release()
{
    if (connection && !grabs.empty()) {
        for (const auto &[root, modifiers] : grabs)
            xcb_ungrab_key(connection, grabbedKey, root, modifiers);
        // Ungrab requests wait in xcb's output buffer until something flushes it.
        xcb_flush(connection);
    }
    grabs.clear();
    grabbedKey = 0;
    held = false;
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (grabbedKey == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Key press and release events share one layout.
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->detail != grabbedKey)
        return false;
    // Modifiers are not compared here, since they may be let go before the key. The release is
    // consumed only if its press was.
    if (type == XCB_KEY_RELEASE) {
        const bool ours = held;
        held = false;
        return ours;
    }
    const uint16_t ignored = lockMask | masks.numLock;
    // Control+Alt with Num Lock on, Alt being 0x08 and Num Lock 0x10: state 0x1C without the
    // ignored 0x12 leaves 0x0C, the grabbed mask.
    if ((key->state & modifierBits & ~ignored) != grabbedModifiers)
        return false;
    if (held)
        return true;
    // Set before the callback, so that a release() or grab() made from onPress keeps its reset of
    // the flag.
    held = true;
    if (onPress)
        onPress();
    return true;
}
