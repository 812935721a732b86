#include "launcher/CaptureClient.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char *busName = "org.merrow.tessel";
constexpr const char *objectPath = "/org/merrow/tessel";
constexpr const char *interfaceName = "org.merrow.tessel";
// A started program needs its start-up (about 50 ms) before it owns its name; a loaded
// machine takes longer. Past this the request is given up.
constexpr int startTimeoutMs = 20000;

void say(const std::string &reason)
{
    std::fprintf(stderr, "tessel: %s\n", reason.c_str());
}

struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    bool is(const char *name) const { return dbus_error_has_name(&e, name); }
    std::string name() const { return e.name ? e.name : ""; }
    std::string text() const { return e.message ? e.message : ""; }
};

// Calls Capture; true on a reply, else the error in err.
bool callCapture(DBusConnection *bus, bool autoStart, int timeoutMs, Error &err)
{
    DBusMessage *call = dbus_message_new_method_call(busName, objectPath, interfaceName, "Capture");
    if (!call) {
        dbus_set_error_const(&err.e, DBUS_ERROR_NO_MEMORY, "out of memory");
        return false;
    }
    dbus_message_set_auto_start(call, autoStart);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &err.e);
    dbus_message_unref(call);
    if (!reply)
        return false;
    dbus_message_unref(reply);
    return true;
}

// An instance that predates the method still listens for the signal.
bool sendCaptureSignal(DBusConnection *bus)
{
    DBusMessage *signal = dbus_message_new_signal(objectPath, interfaceName, "capture");
    if (!signal)
        return false;
    const bool sent = dbus_connection_send(bus, signal, nullptr);
    dbus_message_unref(signal);
    dbus_connection_flush(bus);
    return sent;
}

std::string describeExit(int status)
{
    if (WIFEXITED(status))
        return "it exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("it was ended by signal ") + strsignal(WTERMSIG(status));
    return "it stopped";
}

// Starts program in a session of its own, then waits until its name is on the bus and asks
// it for the capture.
int startDirectly(DBusConnection *bus, const std::string &program)
{
    if (::access(program.c_str(), X_OK) != 0) {
        say("Tessel is not running and cannot be started: " + program + ": " + std::strerror(errno));
        return 1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        say(std::string("Tessel is not running and cannot be started: ") + std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::setenv("TESSEL_STARTED_FOR_CAPTURE", "1", 1);
        ::execl(program.c_str(), "tessel", static_cast<char *>(nullptr));
        std::fprintf(stderr, "tessel: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
        ::_exit(127);
    }
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(startTimeoutMs);
    while (clock::now() < deadline) {
        Error err;
        if (dbus_bus_name_has_owner(bus, busName, &err.e)) {
            Error callErr;
            if (callCapture(bus, false, 10000, callErr))
                return 0;
            say("Tessel started but did not take the capture request: " + callErr.text());
            return 1;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            say("Tessel is not running and could not be started (" + describeExit(status) + ")");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    say("Tessel was started but did not come up within " + std::to_string(startTimeoutMs / 1000) + " s");
    return 1;
}

} // namespace

int CaptureClient::requestCapture(const std::string &program)
{
    Error err;
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &err.e);
    if (!bus) {
        say("no D-Bus session bus, so no running Tessel can be asked for a capture (" + err.text() + ")");
        return 1;
    }
    dbus_connection_set_exit_on_disconnect(bus, false);

    int status = 1;
    Error callErr;
    // With auto-start the bus starts Tessel from its service file when none runs; the reply
    // comes once the instance has taken the request.
    if (callCapture(bus, true, startTimeoutMs, callErr)) {
        status = 0;
    } else if (callErr.is(DBUS_ERROR_SERVICE_UNKNOWN) || callErr.is(DBUS_ERROR_NAME_HAS_NO_OWNER) ||
               callErr.name().starts_with("org.freedesktop.DBus.Error.Spawn.")) {
        // No service file, or the bus could not start the program (an activation
        // environment without the display, for one): start it ourselves.
        status = startDirectly(bus, program);
    } else if (callErr.is(DBUS_ERROR_UNKNOWN_METHOD) || callErr.is(DBUS_ERROR_UNKNOWN_OBJECT) ||
               callErr.is(DBUS_ERROR_UNKNOWN_INTERFACE)) {
        if (sendCaptureSignal(bus))
            status = 0;
        else
            say("could not send the capture request");
    } else {
        say("the running Tessel did not take the capture request: " + callErr.text());
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return status;
}
