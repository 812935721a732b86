// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "XSession.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the CLIPBOARD selection the way any other X client would, INCR transfers included.
class ClipboardReader {
public:
    explicit ClipboardReader(XSession &x);
    ~ClipboardReader();

    // Takes the CLIPBOARD ourselves, so the next owner's claim shows as a SelectionClear.
    bool takeOwnership();
    // Waits until another client has taken the CLIPBOARD from us.
    bool waitForNewOwner(TimePoint deadline, TimePoint *at);
    // Asks the owner for `target` and reads the whole answer; empty when it is refused.
    std::vector<uint8_t> read(const char *target, TimePoint deadline, std::string *error);

private:
    void onEvent(const xcb_generic_event_t *event);

    XSession &x;
    xcb_atom_t clipboard = 0;
    xcb_atom_t property = 0;
    xcb_atom_t incr = 0;
    bool lostOwnership = false;
    TimePoint lostAt;
    bool notified = false;
    xcb_atom_t notifiedProperty = 0;
    int newValues = 0;
};

// Width and height from a PNG's header; false when the data is not a PNG.
bool pngSize(const std::vector<uint8_t> &png, int *width, int *height);
