// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class OverlayController;
class Preferences;

// The scripted end-to-end check of `tessel --selftest`. It drives the presented overlay's
// backdrop and canvas with synthesized input, prints one line per step to standard output
// ("ok  ..." or "FAIL ...") and ends the program: status 0 after "PASS", 1 at the first
// failure. With TSEL_HOLD set it returns after the Return-key step and leaves the overlay
// open with all its marks. Positions in the steps: backdrop positions in overlay window
// coordinates (y up), canvas positions in canvas coordinates (y down).
namespace SelfTest {

// Runs on the main thread, right after the overlay was presented.
void run(OverlayController &overlay, const Preferences &prefs);

// Prints "FAIL " + message and ends the program with status 1.
void fail(const QString &message);

} // namespace SelfTest
