// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/HotKeyGrabber.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

// A grabber without a platform: combinations in `taken` answer BadAccess (10).
struct FakeHotKeyGrabber : HotKeyGrabber {
    std::optional<Shortcut> current;
    std::set<std::pair<uint32_t, uint32_t>> taken;
    int grabs = 0;
    int releases = 0;

    int grab(const Shortcut &s) override
    {
        ++grabs;
        if (current)
            return 99; // the center must release before it grabs again
        if (taken.count({s.code, s.mods}))
            return 10;
        current = s;
        return 0;
    }
    void release() override
    {
        ++releases;
        current.reset();
    }
    // A press of the grabbed combination, as the platform would report it.
    void press()
    {
        if (current && onPress)
            onPress();
    }
};
