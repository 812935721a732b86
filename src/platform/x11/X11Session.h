// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

typedef struct xcb_connection_t xcb_connection_t;

// The application's own X connection (Qt's), where its events arrive.
namespace X11Session {
// Qt's X connection; null when the application does not run on X11.
xcb_connection_t *connection();
} // namespace X11Session
