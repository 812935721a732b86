// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/Clipboard.h"

// QGuiApplication's clipboard (the X11 CLIPBOARD selection, or the Wayland one); the
// platforms hand it out.
Clipboard &systemClipboard();
// The same on Wayland, where Qt (6.4) keeps the data it is given without ever deleting
// it: this one deletes what Qt has let go of, and at quit withdraws its own offer.
Clipboard &waylandClipboard();
