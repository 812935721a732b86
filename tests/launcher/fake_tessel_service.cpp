// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the running Tessel on a test's session bus: owns org.merrow.tessel and
// answers Capture, appending "Capture" to LOG for each call it takes.
//   fake_tessel_service LOG [refuse]
// With "refuse" every Capture gets the error org.merrow.tessel.Error.Busy instead, its text
// ending in a terminal escape and a right-to-left override, as a hostile name owner might send. Prints
// "ready" once the name is its own; ends when the bus goes away, on SIGTERM, or after a
// minute, so it never outlives a test for long.
#include <dbus/dbus.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

volatile std::sig_atomic_t stopping = 0;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_tessel_service LOG [refuse]\n");
        return 2;
    }
    const char *logPath = argv[1];
    const bool refuse = argc > 2 && std::strcmp(argv[2], "refuse") == 0;
    std::signal(SIGTERM, [](int) { stopping = 1; });

    DBusError err;
    dbus_error_init(&err);
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    if (!bus) {
        std::fprintf(stderr, "fake_tessel_service: no session bus: %s\n", err.message);
        return 1;
    }
    const int owner = dbus_bus_request_name(bus, "org.merrow.tessel", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    if (owner != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "fake_tessel_service: the name is not ours (%s)\n", err.message ? err.message : "taken");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const std::time_t end = std::time(nullptr) + 60;
    while (!stopping && std::time(nullptr) < end && dbus_connection_read_write(bus, 100)) {
        while (DBusMessage *m = dbus_connection_pop_message(bus)) {
            if (dbus_message_is_method_call(m, "org.merrow.tessel", "Capture") &&
                dbus_message_has_path(m, "/org/merrow/tessel")) {
                if (std::FILE *log = std::fopen(logPath, "a")) {
                    std::fprintf(log, "Capture\n");
                    std::fclose(log);
                }
                DBusMessage *reply = refuse ? dbus_message_new_error(m, "org.merrow.tessel.Error.Busy",
                                                                     "a capture is already on screen\x1b[2J\xe2\x80\xae")
                                            : dbus_message_new_method_return(m);
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);
            }
            dbus_message_unref(m);
        }
    }
    dbus_connection_flush(bus);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return 0;
}
