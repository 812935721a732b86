// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual pointer and keyboard for tests on a wlroots compositor. One process holds both
// devices for the whole test: a seat whose only pointer comes and goes loses the events sent
// while it is gone. It takes the commands of InputCommands.h, each answered once the
// compositor has processed it; the layout's extent is 1440x900 until a command says. The keyboard uploads the
// standard evdev/pc105/us keymap, so evdev codes mean the keys a US keyboard has at those positions,
// and says which modifiers its pressed keys hold.

#include "InputCommands.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

constexpr uint32_t buttonLeft = 0x110;

struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;
};

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *g = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

uint32_t now()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The standard US keymap as text, in a sealed memory file the compositor maps; the keymap
// itself is kept in `kept` for the modifier state (the caller unrefs it).
bool uploadKeymap(zwp_virtual_keyboard_v1 *keyboard, xkb_keymap **kept)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    bool ok = false;
    if (text) {
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("wl-input-keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) == ssize_t(size)) {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
            ok = true;
        }
        if (fd >= 0)
            close(fd);
        std::free(text);
    }
    if (ok)
        *kept = keymap;
    else if (keymap)
        xkb_keymap_unref(keymap);
    if (context)
        xkb_context_unref(context);
    return ok;
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wl_input: no Wayland display\n");
        return 2;
    }
    Globals g;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    if (!g.seat || !g.pointers || !g.keyboards) {
        std::fprintf(stderr, "wl_input: the compositor lacks a seat or the virtual pointer and keyboard protocols\n");
        return 2;
    }
    zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    zwp_virtual_keyboard_v1 *keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
    xkb_keymap *keymap = nullptr;
    if (!uploadKeymap(keyboard, &keymap)) {
        std::fprintf(stderr, "wl_input: could not build the us keymap\n");
        return 2;
    }
    // A virtual keyboard's keys change no modifier by themselves: the device says which are
    // held, as a real keyboard's driver does, from the keys pressed so far (Shift+N types
    // "N", Ctrl+Space and Super+Space reach whoever binds them).
    xkb_state *state = xkb_state_new(keymap);
    wl_display_roundtrip(display);

    uint32_t extentW = 1440, extentH = 900;
    InputDevice device;
    device.extent = [&](int w, int h) {
        extentW = uint32_t(w);
        extentH = uint32_t(h);
    };
    device.move = [&](double x, double y) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), uint32_t(std::max(0.0, x)),
                                                uint32_t(std::max(0.0, y)), extentW, extentH);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    };
    device.button = [&](bool pressed) {
        zwlr_virtual_pointer_v1_button(pointer, now(), buttonLeft,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    };
    device.wheel = [&](int notches) {
        // One frame of a mouse wheel: its discrete notches and the usual 15 units each.
        zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(pointer, now(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(15 * notches), notches);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    };
    device.key = [&](uint32_t code, bool pressed) {
        zwp_virtual_keyboard_v1_key(keyboard, now(), code,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        // evdev codes are the keymap's less 8.
        const xkb_state_component changed = xkb_state_update_key(state, code + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        if (changed & (XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED | XKB_STATE_MODS_LOCKED |
                       XKB_STATE_LAYOUT_EFFECTIVE))
            zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                              xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                              xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                              xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
        return true;
    };
    device.settle = [&] {
        if (wl_display_roundtrip(display) >= 0)
            return true;
        std::fprintf(stderr, "wl_input: the compositor closed the connection\n");
        return false;
    };
    if (runInputCommands(std::cin, std::cout, device) != 0)
        return 1;
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_manager_v1_destroy(g.keyboards);
    zwlr_virtual_pointer_manager_v1_destroy(g.pointers);
    wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
