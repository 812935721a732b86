// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClipboardReader.h"

#include <cstdlib>
#include <cstring>

// Fetches clipboard content over XCB as a plain requestor. X events become flags and counters,
// which the blocking calls reset or sample before they wait through the session for a change.
// Claiming the selection first makes another client's later claim arrive as a SelectionClear. A
// read then asks for one target and collects the answer from a property on the helper window,
// whole or in INCR chunks. The installed handler holds this object's address, so the object must
// not move while it is in use.
ClipboardReader::ClipboardReader(XSession &session) : x(session)
{
    clipboard = x.atom("CLIPBOARD");
    property = x.atom("LATENCY_PROBE_DATA");
    incr = x.atom("INCR");
    x.onSelectionEvent = [this](const xcb_generic_event_t *event) { onEvent(event); };
}

// The handler captured `this`; without the reset, a later selection event would call into a
// destroyed reader. The session must outlive the reader.
ClipboardReader::~ClipboardReader()
{
    x.onSelectionEvent = nullptr;
}

void ClipboardReader::onEvent(const xcb_generic_event_t *event)
{
    // The top bit marks events made with SendEvent, as a SelectionNotify is, so it is masked off
    // before comparing.
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_CLEAR: {
        const auto *e = reinterpret_cast<const xcb_selection_clear_event_t *>(event);
        if (e->selection == clipboard) {
            lostOwnership = true;
            lostAt = Clock::now();
        }
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        if (e->selection == clipboard) {
            notified = true;
            notifiedProperty = e->property;
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (e->window == x.helperWindow() && e->atom == property && e->state == XCB_PROPERTY_NEW_VALUE)
            ++newValues;
        break;
    }
    default:
        break;
    }
}

bool ClipboardReader::takeOwnership()
{
    xcb_connection_t *c = x.connection();
    xcb_set_selection_owner(c, x.helperWindow(), clipboard, XCB_CURRENT_TIME);
    auto *reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owned = reply && reply->owner == x.helperWindow();
    std::free(reply);
    x.drainEvents();
    // Cleared after the drain, so a SelectionClear still queued from an earlier loss is not taken
    // for the next owner's claim.
    lostOwnership = false;
    return owned;
}

bool ClipboardReader::waitForNewOwner(TimePoint deadline, TimePoint *at)
{
    const bool lost = x.waitUntil(deadline, [&] { return lostOwnership; });
    if (lost && at)
        *at = lostAt;
    return lost;
}

std::vector<uint8_t> ClipboardReader::read(const char *target, TimePoint deadline, std::string *error)
{
    xcb_connection_t *c = x.connection();
    std::vector<uint8_t> data;
    // Reset before the request goes out, so that an answer to an earlier read cannot satisfy this
    // wait.
    notified = false;
    newValues = 0;
    xcb_delete_property(c, x.helperWindow(), property);
    xcb_convert_selection(c, x.helperWindow(), clipboard, x.atom(target), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    if (!x.waitUntil(deadline, [&] { return notified; })) {
        *error = "no SelectionNotify";
        return {};
    }
    if (notifiedProperty == XCB_ATOM_NONE) {
        *error = "the owner refused the target";
        return {};
    }

    // Reads the property whole and deletes it, which also asks an INCR sender for more.
    auto take = [&](xcb_atom_t *type) {
        std::vector<uint8_t> chunk;
        *type = XCB_ATOM_NONE;
        auto *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, x.helperWindow(), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff),
            nullptr);
        if (reply) {
            *type = reply->type;
            const auto *bytes = static_cast<const uint8_t *>(xcb_get_property_value(reply));
            chunk.assign(bytes, bytes + xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return chunk;
    };

    xcb_atom_t type = 0;
    std::vector<uint8_t> first = take(&type);
    // With INCR the first property holds a size hint and no data, so it is dropped; deleting it
    // has already started the transfer.
    if (type != incr)
        return first;
    for (;;) {
        const int seen = newValues;
        if (!x.waitUntil(deadline, [&] { return newValues > seen; })) {
            *error = "INCR transfer stalled";
            return {};
        }
        std::vector<uint8_t> chunk = take(&type);
        // A notice we counted before the chunk was written finds no property yet.
        if (type == XCB_ATOM_NONE)
            continue;
        // A property that exists but has no bytes ends an INCR transfer.
        if (chunk.empty())
            return data;
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
}

bool pngSize(const std::vector<uint8_t> &png, int *width, int *height)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach just past the height: signature 8, chunk length 4, "IHDR" 4, width 4, height
    // 4. A width stored as 00 00 05 A0 reads as 5 * 256 + 160 = 1440.
    if (png.size() < 24 || std::memcmp(png.data(), signature, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4))
        return false;
    auto be32 = [&](size_t at) {
        return int(uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                   png[at + 3]);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}
