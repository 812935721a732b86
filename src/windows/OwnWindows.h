// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The program's own windows, as a new capture finds them.
namespace OwnWindows {

// Clears the way for a capture's overlay: every open menu closes, and every dialog that
// holds the input of the program's other windows (the alerts, the save dialog, a folder
// chooser, a question over one of them) closes as its cancel button would, innermost first;
// the overlay would take no key or click while one is up. Windows that leave the input alone
// (the settings, the notices, a pin, a message that waits without blocking) stay where they
// are, under the overlay, and are in its picture. Returns the object names (or class names)
// of what it closed, for the log. Main thread.
QStringList clearForCapture();

} // namespace OwnWindows
