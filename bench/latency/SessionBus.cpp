// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionBus.h"

#include <dbus/dbus.h>

#include <cstdio>

// Keeps one private libdbus connection to send signals and to poll who owns a bus name. If
// connecting fails, the pointer stays null and the public methods return false without using it.
// The waits ask the bus daemon repeatedly with short sleeps, and ask at least once even when the
// deadline has passed.
SessionBus::SessionBus()
{
    DBusError error;
    dbus_error_init(&error);
    bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        std::fprintf(stderr, "latency-probe: no session bus: %s\n", error.message);
        dbus_error_free(&error);
        return;
    }
    // For bus connections libdbus would otherwise exit the whole process on a disconnect.
    dbus_connection_set_exit_on_disconnect(bus, false);
}

SessionBus::~SessionBus()
{
    if (bus) {
        // A private connection has to be closed by its owner before the last reference goes.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
}

bool SessionBus::sendSignal(const char *path, const char *interface, const char *member)
{
    if (!bus)
        return false;
    DBusMessage *message = dbus_message_new_signal(path, interface, member);
    if (!message)
        return false;
    const bool sent = dbus_connection_send(bus, message, nullptr);
    dbus_message_unref(message);
    dbus_connection_flush(bus);
    return sent;
}

bool SessionBus::hasOwner(const char *name)
{
    DBusError error;
    dbus_error_init(&error);
    // A blocking round trip; an error gives false, just like a name without owner.
    const bool owned = dbus_bus_name_has_owner(bus, name, &error);
    dbus_error_free(&error);
    return owned;
}

bool SessionBus::waitForName(const char *name, TimePoint deadline)
{
    while (bus) {
        if (hasOwner(name))
            return true;
        if (Clock::now() >= deadline)
            return false;
        sleepMs(5);
    }
    return false;
}

bool SessionBus::waitForNameGone(const char *name, TimePoint deadline)
{
    while (bus) {
        if (!hasOwner(name))
            return true;
        if (Clock::now() >= deadline)
            return false;
        sleepMs(1);
    }
    return false;
}
