// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <memory>

// The platform of this session. Needs the QGuiApplication: Qt's platform plugin decides
// (xcb: X11, in its degraded form when a Wayland compositor owns the session; wayland:
// Wayland; anything else: null).
std::unique_ptr<Platform> loadPlatform();
// The process's platform: the one installPlatform() put in place, else loadPlatform()'s,
// made on first use. Only the composition root asks for it; everything else is handed the
// platform it works with.
Platform &sessionPlatform();
// Makes `platform` the process's platform (main at start; tests put their own in). The
// previous one is destroyed.
void installPlatform(std::unique_ptr<Platform> platform);
