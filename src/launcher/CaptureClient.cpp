#include "launcher/CaptureClient.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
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

// The NUL-separated contents of a /proc file (up to 64 kB).
std::string procFile(const std::string &path)
{
    std::string out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char b[4096];
    size_t n;
    while (out.size() < 65536 && (n = std::fread(b, 1, sizeof b, f)) > 0)
        out.append(b, n);
    std::fclose(f);
    return out;
}

bool hasEntry(const std::string &entries, std::string_view wanted)
{
    for (size_t i = 0; i < entries.size(); i = entries.find('\0', i) + 1) {
        const size_t end = std::min(entries.find('\0', i), entries.size());
        if (std::string_view(entries).substr(i, end - i) == wanted)
            return true;
        if (end == entries.size())
            break;
    }
    return false;
}

// Whether another Tessel on this session bus is on its way up (started, its name not yet on
// the bus): a process of the launcher or the program, of this user, with this session bus,
// that is not itself a one-shot command.
bool instanceStarting()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    const std::string busEntry = std::string("DBUS_SESSION_BUS_ADDRESS=") + address;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    const pid_t self = ::getpid();
    bool found = false;
    while (dirent *e = ::readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0 || pid == self)
            continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::getuid())
            continue;
        char exe[4096];
        const ssize_t n = ::readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
        if (n <= 0)
            continue;
        exe[n] = '\0';
        const std::string_view path(exe);
        const std::string_view name = path.substr(path.rfind('/') + 1);
        if (name != "tessel" && name != "tessel-app")
            continue;
        const std::string args = procFile(dir + "/cmdline");
        const bool oneShot = hasEntry(args, "--capture") || hasEntry(args, "--help") || hasEntry(args, "-h") ||
                             hasEntry(args, "--version") || hasEntry(args, "--selftest") ||
                             hasEntry(args, "--read-text") || hasEntry(args, "--show");
        if (!oneShot && hasEntry(procFile(dir + "/environ"), busEntry)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// Waits until the name is on the bus and asks its owner for the capture; pid, when given,
// is the process started for it, whose early end is reported.
int askOnceUp(DBusConnection *bus, pid_t pid)
{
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
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            say("Tessel is not running and could not be started (" + describeExit(status) + ")");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    say("Tessel was started but did not come up within " + std::to_string(startTimeoutMs / 1000) + " s");
    return 1;
}

// Starts program in a session of its own, then waits until its name is on the bus and asks
// it for the capture. An instance already on its way up is waited for instead.
int startDirectly(DBusConnection *bus, const std::string &program)
{
    if (instanceStarting())
        return askOnceUp(bus, 0);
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
    return askOnceUp(bus, pid);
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
