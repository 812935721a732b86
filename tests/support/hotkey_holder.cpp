// SPDX-License-Identifier: GPL-3.0-or-later
// A second X client for the hotkey tests: grabs one key with given modifiers on the root
// window, in the lock variants asked for, prints one status per variant (0, or the X error
// code: 10 when someone else holds it) and keeps the grabs until its standard input closes.
//   hotkey_holder KEYCODE MODIFIERS [VARIANT...]   (variants default to 0 2 16 18)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: hotkey_holder KEYCODE MODIFIERS [VARIANT...]\n");
        return 2;
    }
    const auto key = xcb_keycode_t(std::strtoul(argv[1], nullptr, 0));
    const auto modifiers = uint16_t(std::strtoul(argv[2], nullptr, 0));
    std::vector<uint16_t> variants;
    for (int i = 3; i < argc; ++i)
        variants.push_back(uint16_t(std::strtoul(argv[i], nullptr, 0)));
    if (variants.empty())
        variants = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "hotkey_holder: no X connection\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool first = true;
    for (const uint16_t v : variants) {
        xcb_generic_error_t *e =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, modifiers | v, key, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        std::printf("%s%d", first ? "" : " ", e ? e->error_code : 0);
        first = false;
        std::free(e);
    }
    std::printf("\n");
    std::fflush(stdout);
    // Hold until told to go.
    while (std::getchar() != EOF) {
    }
    xcb_disconnect(c);
    return 0;
}
