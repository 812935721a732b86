// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rectangles are in global device pixels (X root-window coordinates, y down).

#include <QList>
#include <QRect>

#include <xcb/xcb.h>

// The frames of the windows a window manager shows, read from its client list
// (_NET_CLIENT_LIST_STACKING, bottom first; _NET_CLIENT_LIST when the stacking list is
// missing) and each client's _NET_FRAME_EXTENTS. Only mapped windows count; desktop
// windows (the wallpaper) and the windows in `skip` (the program's own) are left out.
// Without a window manager that keeps these lists, the result is empty.
namespace X11WindowList {

QList<QRect> frames(xcb_connection_t *c, xcb_window_t root, const QList<xcb_window_t> &skip = {});

// The same through a connection of its own to $DISPLAY; empty when that fails.
QList<QRect> frames(const QList<xcb_window_t> &skip = {});

} // namespace X11WindowList
