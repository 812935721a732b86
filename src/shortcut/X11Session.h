#pragma once

typedef struct xcb_connection_t xcb_connection_t;

// The application's own X connection (Qt's), where its events arrive.
namespace X11Session {
// Qt's X connection; null when the application does not run on X11.
xcb_connection_t *connection();
// Qt's X connection when a grab on it is global; null under Wayland, where an X client's
// grab only sees keys typed into other X clients.
xcb_connection_t *globalGrabConnection();
} // namespace X11Session
