// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/PageScroller.h"

#include <memory>

// The wheel through the XTEST extension, over a connection of its own: the pointer moves to
// the point and button 5 (wheel down) is pressed and released, so the X server delivers the
// wheel to whatever window is under the pointer, as for a real mouse. None when the server
// has no XTEST.
std::unique_ptr<PageScroller> makeX11PageScroller();
