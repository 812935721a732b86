// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <string>

struct DBusConnection;

// The probe's own connection to the session bus: it sends the capture signal itself, so
// the time taken starts at the send and includes no helper process.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    bool connected() const { return bus != nullptr; }

    // Sends a signal without arguments and flushes it onto the socket.
    bool sendSignal(const char *path, const char *interface, const char *member);
    // Waits until some client owns `name`.
    bool waitForName(const char *name, TimePoint deadline);
    // Waits until nobody owns `name`.
    bool waitForNameGone(const char *name, TimePoint deadline);

private:
    bool hasOwner(const char *name);
    DBusConnection *bus = nullptr;
};
