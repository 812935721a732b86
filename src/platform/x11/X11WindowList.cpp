// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11WindowList.h"

#include "capture/WindowFrames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Lists the outer rectangles of the windows now visible on the X screen. The client windows come
// from a property the window manager keeps on the root; five requests per client are sent in one
// batch, and the replies are then matched to the clients by index. Skipped, vanished, unmapped and
// desktop windows drop out, and the rest keep the order of the list. Replies are held in owning
// pointers that free them with std::free, as xcb requires.
struct WindowListFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using WindowListReply = std::unique_ptr<T, WindowListFree>;

// Asks only for an existing atom: a name nobody has interned gives XCB_ATOM_NONE and is not
// created.
xcb_atom_t lookUpAtom(xcb_connection_t *c, const char *name)
{
    WindowListReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> windowList(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return {};
    // The length counts 4-byte units, so up to 65536 window ids are read.
    WindowListReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
    if (!r || r->format != 32 || r->type != XCB_ATOM_WINDOW)
        return {};
    const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
    // The value length is in bytes: 12 bytes hold 3 ids.
    return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(r.get()) / 4);
}

// The requests for one client, sent together so the replies come in one round trip.
struct ClientCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    // The client's top left corner on the root; the geometry reply gives it relative to the
    // parent, which may be a frame.
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t extents;
    xcb_get_property_cookie_t type;
};

} // namespace

QList<QRect> X11WindowList::frames(xcb_connection_t *c, xcb_window_t root, const QList<xcb_window_t> &skip)
{
    const xcb_atom_t stackingAtom = lookUpAtom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t extentsAtom = lookUpAtom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t typeAtom = lookUpAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopAtom = lookUpAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    std::vector<xcb_window_t> clients = windowList(c, root, stackingAtom);
    // The fallback list is in mapping order, not stacking order.
    if (clients.empty())
        clients = windowList(c, root, lookUpAtom(c, "_NET_CLIENT_LIST"));

    std::vector<ClientCookies> cookies;
    cookies.reserve(clients.size());
    // 20 clients make 100 requests with no wait between them. cookies[i] must stay paired with
    // clients[i], so a client is never left out here.
    for (xcb_window_t w : clients)
        cookies.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                           xcb_translate_coordinates(c, w, root, 0, 0),
                           xcb_get_property(c, 0, w, extentsAtom, XCB_ATOM_CARDINAL, 0, 4),
                           xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32)});

    QList<QRect> out;
    for (size_t i = 0; i < clients.size(); ++i) {
        // Every reply is taken, so none is left queued on the connection.
        WindowListReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[i].attributes, nullptr));
        WindowListReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookies[i].geometry, nullptr));
        WindowListReply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, cookies[i].origin, nullptr));
        WindowListReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, cookies[i].extents, nullptr));
        WindowListReply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, cookies[i].type, nullptr));
        if (skip.contains(clients[i]) || !attributes || !geometry || !origin)
            continue; // gone meanwhile, or ours
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue; // minimised or on another desktop
        // The type property is a list of atoms; the desktop type anywhere in it rules the window
        // out. A window without the property is kept.
        if (type && type->format == 32) {
            const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(type.get()));
            const int n = xcb_get_property_value_length(type.get()) / 4;
            if (desktopAtom != XCB_ATOM_NONE && std::find(types, types + n, desktopAtom) != types + n)
                continue;
        }
        WindowFrames::Extents e;
        // Exactly four 32-bit values, 4 * 4 = 16 bytes, in the order left, right, top, bottom.
        // Anything else leaves e as it was constructed.
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(extents.get()));
            e = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
        }
        const QRect client(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        out.append(WindowFrames::frame(client, e));
    }
    return out;
}

// Opens a connection for this one call, so its requests and replies stay apart from Qt's. The list
// is empty when the connection fails or the default screen is not found.
QList<QRect> X11WindowList::frames(const QList<xcb_window_t> &skip)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    QList<QRect> out;
    if (!xcb_connection_has_error(c)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps to the screen the display name selected; rem reaches 0 if the list ends first.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            out = frames(c, it.data->root, skip);
    }
    // Also needed after a failed connect, which still returns an object to release.
    xcb_disconnect(c);
    return out;
}
