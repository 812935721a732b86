// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Positions and sizes are X root-window device pixels.

#include <QString>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <atomic>
#include <memory>

// A private connection to the X server for the screen grab, with what a grab needs to know
// of the root window and of the server's shared-memory and Render extensions. Thread-safe
// like xcb itself; the flags may be lowered by any thread when the server refuses a request.
class XDisplay {
public:
    // Connects to $DISPLAY; a null result with `error` set when that fails or the root
    // window's pixels are not 32-bit true colour in host order (what QImage::Format_RGB32 holds).
    static std::shared_ptr<XDisplay> open(QString *error);
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    // "X BadMatch in GetImage", or what became of the connection when there is no error.
    QString describe(const xcb_generic_error_t *error, const char *request) const;

    xcb_connection_t *const c;
    xcb_window_t root = 0;
    // The shared-memory extension answers (it refuses segments of a remote client later).
    std::atomic<bool> shmUsable{false};
    // The server can also make pixmaps over a segment, and Render can composite the root
    // window (children included) into a 32-bit ARGB one: the grab path that sets alpha.
    std::atomic<bool> compositeUsable{false};
    xcb_render_pictformat_t argbFormat = 0;
    // The server makes pixmaps over shared memory; set once at open.
    bool sharedPixmaps = false;
    uint8_t rootDepth = 0;
    xcb_render_picture_t rootPicture = 0;

private:
    explicit XDisplay(xcb_connection_t *connection) : c(connection) {}
    bool readRoot(int screenNumber, QString *error);
    void setUpComposite(const xcb_screen_t *screen, bool sharedPixmaps);

    xcb_visualid_t rootVisual = 0;
};
