// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands the tests' input programs (wl_input on wlroots, gnome_input on GNOME Shell)
// take, one a line on stdin, each answered on stdout with "ok" once the desktop has taken
// it, or "error LINE" when the line is not understood or the desktop refused it:
//   extent W H       the layout's size in logical pixels (where the device needs it)
//   move X Y         pointer to layout position X,Y
//   down | up        left button press | release
//   click            down then up
//   key CODE         press and release the evdev key CODE (1 Escape, 57 Space, 3 "2"…)
//   press CODE | release CODE
//   wheel N          turn the wheel N notches where the pointer is: down (the page scrolls
//                    towards its end) for N > 0, up for N < 0; an error where the device has none
//   sleep MS

#include <cstdint>
#include <functional>
#include <iosfwd>

// What a device does for each command; each returns whether the desktop took it.
struct InputDevice {
    std::function<void(int w, int h)> extent;
    std::function<bool(double x, double y)> move;
    std::function<bool(bool pressed)> button;
    std::function<bool(uint32_t code, bool pressed)> key;
    // Vertical wheel notches, positive downwards; absent where the device has no wheel.
    std::function<bool(int notches)> wheel;
    // After each line, before its answer: waits until the desktop has processed it; false
    // when the desktop is gone (the commands end there).
    std::function<bool()> settle;
};

// Reads commands from in until it ends, answering each on out. Returns the program's exit
// status: 0 at the end of the input, 1 when the desktop went away.
int runInputCommands(std::istream &in, std::ostream &out, const InputDevice &device);
