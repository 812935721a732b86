// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Points are global device pixels (X root-window coordinates).

#include <QPoint>

// Scrolls the window under a point as the mouse wheel would, for the long capture, where
// the session lets a program send input to other windows. The platform makes one
// (Platform::makePageScroller) or none.
class PageScroller {
public:
    virtual ~PageScroller() = default;
    // Takes the top-level window under `at` as the one to scroll; false when none is there.
    // Our own windows must already let the pointer through at that point.
    virtual bool aim(QPoint at) = 0;
    // Moves the pointer to the point aimed at and turns the wheel down `notches` notches,
    // one press and release each; false when the input could not be sent.
    virtual bool scrollDown(int notches) = 0;
    // Whether the window aimed at is still there and shown.
    virtual bool targetShown() = 0;
};
