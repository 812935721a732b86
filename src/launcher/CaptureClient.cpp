// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/CaptureClient.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char *busName = "org.merrow.tessel";
constexpr const char *objectPath = "/org/merrow/tessel";
constexpr const char *interfaceName = "org.merrow.tessel";

// What this client may receive: the replies it waits for are a few hundred bytes, and the
// bus sends it little else (NameAcquired). A message over the size ends the connection; the
// received limit stops reading while that much waits to be dispatched.
constexpr long maxMessageBytes = 64 * 1024;
constexpr long maxReceivedBytes = 256 * 1024;

// The text as a terminal should get it: what came from the bus (a name owner's error text)
// may hold control characters or bidirectional controls, written here as escapes ("\x1b",
// "\u202e") so nothing in it moves the cursor or turns text around; the same form the
// program's own messages use.
std::string forTerminal(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    char b[16];
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
            ++i;
            continue;
        }
        // Two-byte C1 controls (U+0080–U+009F) and three-byte bidirectional controls.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0x80 && d <= 0x9f) {
                std::snprintf(b, sizeof b, "\\u%04x", unsigned(d));
                out += b;
                i += 2;
                continue;
            }
        }
        if (c == 0xd8 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9c) {
            out += "\\u061c";
            i += 2;
            continue;
        }
        if (c == 0xe2 && i + 2 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]), e = static_cast<unsigned char>(text[i + 2]);
            const unsigned u = 0x2000u | (unsigned(d & 0x3f) << 6) | unsigned(e & 0x3f);
            if ((d & 0xc0) == 0x80 && (e & 0xc0) == 0x80 &&
                (u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))) {
                std::snprintf(b, sizeof b, "\\u%04x", u);
                out += b;
                i += 3;
                continue;
            }
        }
        out += char(c);
        ++i;
    }
    return out;
}

void say(const std::string &reason)
{
    std::fprintf(stderr, "tessel: %s\n", forTerminal(reason).c_str());
}

// "20 s", "1.5 s": a budget as the messages name it.
std::string secondsText(milliseconds ms)
{
    char b[32];
    if (ms.count() % 1000 == 0)
        std::snprintf(b, sizeof b, "%lld s", static_cast<long long>(ms.count() / 1000));
    else
        std::snprintf(b, sizeof b, "%.1f s", double(ms.count()) / 1000.0);
    return b;
}

class Deadline {
public:
    explicit Deadline(milliseconds budget) : budget_(budget), end_(Clock::now() + budget) {}
    bool passed() const { return Clock::now() >= end_; }
    Clock::duration left() const { return std::max(end_ - Clock::now(), Clock::duration::zero()); }
    // What is left for a wait in libdbus, rounded up so that a wait never ends short of it.
    int leftMs() const
    {
        const auto ms = std::chrono::ceil<milliseconds>(left()).count();
        return int(std::min<long long>(ms, INT_MAX));
    }
    std::string text() const { return secondsText(budget_); }

private:
    milliseconds budget_;
    Clock::time_point end_;
};

struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    std::string name() const { return e.name ? e.name : ""; }
    std::string text() const { return e.message ? e.message : ""; }
};

struct MessageUnref {
    void operator()(DBusMessage *m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// libdbus connects with a blocking connect(): a bus whose queue of connections waiting to be
// accepted is full would hold it for good. A timer signal to this thread at the deadline
// interrupts the call (the handler is installed without SA_RESTART, so connect() fails with
// EINTR); the handler, the timer and the signal mask are put back afterwards.
class ConnectAlarm {
public:
    explicit ConnectAlarm(const Deadline &deadline)
    {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        installed_ = ::sigaction(SIGALRM, &action, &previous_) == 0;
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::pthread_sigmask(SIG_UNBLOCK, &alarm, &mask_);
        if (!installed_)
            return;
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return;
        armed_ = true;
        const auto left = std::max(deadline.left(), Clock::duration(std::chrono::nanoseconds(1)));
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(left);
        itimerspec at{};
        at.it_value.tv_sec = time_t(s.count());
        at.it_value.tv_nsec = long(std::chrono::duration_cast<std::chrono::nanoseconds>(left - s).count());
        ::timer_settime(timer_, 0, &at, nullptr);
    }
    ~ConnectAlarm()
    {
        if (armed_)
            ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        if (installed_)
            ::sigaction(SIGALRM, &previous_, nullptr);
    }
    ConnectAlarm(const ConnectAlarm &) = delete;
    ConnectAlarm &operator=(const ConnectAlarm &) = delete;

private:
    struct sigaction previous_ {};
    sigset_t mask_{};
    timer_t timer_{};
    bool installed_ = false;
    bool armed_ = false;
};

// The session bus's address, found as libdbus finds it: the environment, else the user's
// bus socket in the runtime folder, else X11 autolaunch (dbus-launch finds or starts the
// display's bus; libdbus waits for that program without a time limit of ours).
std::string sessionAddress()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()) {
            char *escaped = dbus_address_escape_value(path.c_str());
            if (escaped) {
                std::string address = std::string("unix:path=") + escaped;
                dbus_free(escaped);
                return address;
            }
        }
    }
    return "autolaunch:";
}

struct Reply {
    enum class Kind {
        returned, // a method return; message holds it
        error,    // an error reply: name and text
        timedOut, // the deadline passed first
        closed,   // the connection ended first (closed by the bus, or ended by libdbus for
                  // data that is not valid D-Bus, a message over the size limit, a failed
                  // authentication)
    };
    Kind kind = Kind::closed;
    Message message;
    std::string name, text;
    bool authenticated = false; // whether the bus had let this client in by then
};

// A private connection to the session bus, driven by hand: libdbus's own blocking calls
// (dbus_connection_send_with_reply_and_block, dbus_bus_register, dbus_connection_flush)
// first flush the outgoing queue with no time limit, which a bus that never finishes the
// authentication turns into a wait without end. Every wait here is bounded by a deadline.
class Bus {
public:
    Bus() = default;
    ~Bus()
    {
        if (hello_)
            dbus_pending_call_unref(hello_);
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;

    // Connects and queues Hello; false, with the reason said, when no bus can be reached.
    bool open(const Deadline &deadline)
    {
        const std::string address = sessionAddress();
        Error err;
        {
            ConnectAlarm alarm(deadline);
            connection_ = dbus_connection_open_private(address.c_str(), &err.e);
        }
        if (!connection_) {
            const std::string why = deadline.passed()
                                        ? "the bus did not accept the connection within " + deadline.text()
                                        : err.text();
            say("no D-Bus session bus, so no running Tessel can be asked for a capture (" + why + ")");
            return false;
        }
        // A private connection never ends the process when it closes; set anyway, as
        // that is what this client relies on.
        dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        dbus_connection_set_max_message_size(connection_, maxMessageBytes);
        dbus_connection_set_max_received_size(connection_, maxReceivedBytes);
        // No descriptors in a message; the received count is a limit reached at equality
        // (zero would stop all reading), and with none allowed per message it stays at zero.
        dbus_connection_set_max_message_unix_fds(connection_, 0);
        dbus_connection_set_max_received_unix_fds(connection_, 1);
        // Hello first, as every client of a bus must say; the request follows without
        // waiting for its answer, so both go out together once the bus has let us in.
        Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
        if (!hello || !dbus_connection_send_with_reply(connection_, hello.get(), &hello_, deadline.leftMs())) {
            say("out of memory");
            return false;
        }
        return true;
    }

    // Sends a method call and waits for its reply until the deadline.
    Reply call(DBusMessage *message, const Deadline &deadline)
    {
        Reply r;
        DBusPendingCall *pending = nullptr;
        // The pending call's own time-out only runs under a main loop, which this client has
        // not: the loop below keeps the deadline. On a closed connection libdbus completes
        // the call with an error of its own.
        if (!dbus_connection_send_with_reply(connection_, message, &pending, std::max(deadline.leftMs(), 1)) ||
            !pending) {
            r.authenticated = authenticated_;
            return r;
        }
        while (!dbus_pending_call_get_completed(pending)) {
            noteAuthentication();
            if (deadline.passed()) {
                dbus_pending_call_cancel(pending);
                dbus_pending_call_unref(pending);
                r.kind = Reply::Kind::timedOut;
                r.authenticated = authenticated_;
                return r;
            }
            // One read or write, or one message dispatched (a reply completes its pending
            // call there); false once the connection has ended and that has been handled.
            if (!dbus_connection_read_write_dispatch(connection_, deadline.leftMs()))
                break;
        }
        noteAuthentication();
        r.authenticated = authenticated_;
        Message reply(dbus_pending_call_get_completed(pending) ? dbus_pending_call_steal_reply(pending) : nullptr);
        dbus_pending_call_unref(pending);
        if (!reply)
            return r;
        if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
            r.kind = Reply::Kind::returned;
            r.message = std::move(reply);
            return r;
        }
        Error err;
        dbus_set_error_from_message(&err.e, reply.get());
        // On a closed connection libdbus answers every call still waiting with NoReply of
        // its own making.
        if (err.name() == DBUS_ERROR_NO_REPLY && !dbus_connection_get_is_connected(connection_))
            return r;
        r.kind = Reply::Kind::error;
        r.name = err.name();
        r.text = err.text();
        return r;
    }

    // Sends a message that has no reply; true once it is written.
    bool send(DBusMessage *message, const Deadline &deadline)
    {
        if (!dbus_connection_send(connection_, message, nullptr))
            return false;
        while (dbus_connection_has_messages_to_send(connection_) && !deadline.passed())
            if (!dbus_connection_read_write(connection_, deadline.leftMs()))
                break;
        return !dbus_connection_has_messages_to_send(connection_);
    }

private:
    void noteAuthentication()
    {
        if (!authenticated_ && dbus_connection_get_is_authenticated(connection_))
            authenticated_ = true;
    }

    DBusConnection *connection_ = nullptr;
    DBusPendingCall *hello_ = nullptr;
    bool authenticated_ = false;
};

Message captureCall(bool autoStart)
{
    Message call(dbus_message_new_method_call(busName, objectPath, interfaceName, "Capture"));
    if (call)
        dbus_message_set_auto_start(call.get(), autoStart);
    return call;
}

bool startsWith(const std::string &s, std::string_view prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The line for a request that got no reply: the bus never let this client in, or the
// request went out and nothing came back.
void sayUnanswered(const Reply &r, const Deadline &deadline, const std::string &what)
{
    if (r.kind == Reply::Kind::timedOut) {
        if (!r.authenticated)
            say("the D-Bus session bus did not let this client in within " + deadline.text() +
                ", so no running Tessel could be asked for a capture");
        else
            say("no answer to " + what + " within " + deadline.text());
    } else if (!r.authenticated) {
        say("the D-Bus session bus ended the connection before letting this client in (it refused it, or does "
            "not speak D-Bus), so no running Tessel could be asked for a capture");
    } else {
        say("the connection to the D-Bus session bus ended before " + what +
            " was answered (the bus closed it, or sent what is not valid D-Bus)");
    }
}

// An instance that predates the method still listens for the signal.
CaptureClient::Outcome sendCaptureSignal(Bus &bus, const Deadline &deadline)
{
    Message signal(dbus_message_new_signal(objectPath, interfaceName, "capture"));
    if (signal && bus.send(signal.get(), deadline))
        return CaptureClient::Outcome::taken;
    say("could not send the capture request to the running Tessel (the connection to the D-Bus session bus ended or "
        "did not take it within " +
        deadline.text() + ")");
    return CaptureClient::Outcome::failed;
}

CaptureClient::Outcome askOn(Bus &bus, const Deadline &deadline)
{
    using CaptureClient::Outcome;
    Message call = captureCall(true);
    if (!call) {
        say("out of memory");
        return Outcome::failed;
    }
    // With auto-start the bus starts Tessel from its service file when none runs; the reply
    // comes once that instance has taken the request.
    const Reply r = bus.call(call.get(), deadline);
    switch (r.kind) {
    case Reply::Kind::returned:
        return Outcome::taken;
    case Reply::Kind::timedOut:
    case Reply::Kind::closed:
        // The request may have arrived: asking again could capture twice.
        sayUnanswered(r, deadline, "the capture request");
        return Outcome::failed;
    case Reply::Kind::error:
        break;
    }
    // No instance and no service file, or the bus could not start the program (an
    // activation environment without the display, for one).
    if (r.name == DBUS_ERROR_SERVICE_UNKNOWN || r.name == DBUS_ERROR_NAME_HAS_NO_OWNER ||
        startsWith(r.name, "org.freedesktop.DBus.Error.Spawn."))
        return Outcome::notRunning;
    if (r.name == DBUS_ERROR_UNKNOWN_METHOD || r.name == DBUS_ERROR_UNKNOWN_OBJECT ||
        r.name == DBUS_ERROR_UNKNOWN_INTERFACE)
        return sendCaptureSignal(bus, deadline);
    say("the running Tessel did not take the capture request: " + (r.text.empty() ? r.name : r.text));
    return Outcome::failed;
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

// Whether the name has an owner: 1 yes, 0 no, -1 the bus did not say (said why).
int nameHasOwner(Bus &bus, const Deadline &deadline)
{
    Message ask(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner"));
    const char *name = busName;
    if (!ask || !dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        say("out of memory");
        return -1;
    }
    const Reply r = bus.call(ask.get(), deadline);
    if (r.kind == Reply::Kind::returned) {
        Error err;
        dbus_bool_t owned = FALSE;
        if (dbus_message_get_args(r.message.get(), &err.e, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID))
            return owned ? 1 : 0;
        say("the D-Bus session bus did not say whether Tessel is running: " + err.text());
        return -1;
    }
    if (r.kind == Reply::Kind::error)
        say("the D-Bus session bus did not say whether Tessel is running: " + (r.text.empty() ? r.name : r.text));
    else if (r.kind == Reply::Kind::closed)
        sayUnanswered(r, deadline, "the question whether Tessel is running");
    else
        say("Tessel was started but did not come up within " + deadline.text());
    return -1;
}

// Waits until the name is on the bus and asks its owner for the capture (with `capture`
// off, only waits); pid, when given, is the process started for it, whose early end is
// reported. A started program needs its start-up (about 50 ms) before it owns its name; a
// loaded machine takes longer, up to a request's budget.
int askOnceUp(Bus &bus, pid_t pid, bool capture = true)
{
    const Deadline deadline(CaptureClient::requestTimeout());
    while (!deadline.passed()) {
        const int owned = nameHasOwner(bus, deadline);
        if (owned < 0)
            return 1;
        if (owned > 0 && !capture)
            return 0;
        if (owned > 0) {
            Message call = captureCall(false);
            if (!call) {
                say("out of memory");
                return 1;
            }
            const Reply r = bus.call(call.get(), deadline);
            if (r.kind == Reply::Kind::returned)
                return 0;
            if (r.kind == Reply::Kind::error)
                say("Tessel started but did not take the capture request: " + (r.text.empty() ? r.name : r.text));
            else
                sayUnanswered(r, deadline, "the capture request");
            return 1;
        }
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            say("Tessel is not running and could not be started (" + describeExit(status) + ")");
            return 1;
        }
        const auto pause = std::min<Clock::duration>(milliseconds(20), deadline.left());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
        timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
        ::nanosleep(&ts, nullptr);
    }
    say("Tessel was started but did not come up within " + deadline.text());
    return 1;
}

// Starts program in a session of its own, then waits until its name is on the bus and asks
// it for the capture (with `capture` off, only waits). An instance already on its way up is
// waited for instead.
int startDirectly(Bus &bus, const std::string &program, bool capture = true)
{
    if (instanceStarting())
        return askOnceUp(bus, 0, capture);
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
    return askOnceUp(bus, pid, capture);
}

} // namespace

milliseconds CaptureClient::requestTimeout()
{
#ifdef TESSEL_TEST_HOOKS
    // Test builds: the tests' fake buses hold a request on purpose, and wait for its end.
    if (const char *value = std::getenv("TESSEL_TEST_CAPTURE_TIMEOUT_MS")) {
        const long ms = std::strtol(value, nullptr, 10);
        if (ms > 0)
            return milliseconds(ms);
    }
#endif
    return milliseconds(20000);
}

CaptureClient::Outcome CaptureClient::ask(milliseconds timeout)
{
    const Deadline deadline(timeout);
    Bus bus;
    if (!bus.open(deadline))
        return Outcome::failed;
    return askOn(bus, deadline);
}

int CaptureClient::requestCapture(const std::string &program)
{
    const Deadline deadline(requestTimeout());
    Bus bus;
    if (!bus.open(deadline))
        return 1;
    switch (askOn(bus, deadline)) {
    case Outcome::taken:
        return 0;
    case Outcome::failed:
        return 1;
    case Outcome::notRunning:
        break;
    }
    return startDirectly(bus, program);
}

int CaptureClient::startInstance(const std::string &program)
{
    const Deadline deadline(requestTimeout());
    Bus bus;
    if (!bus.open(deadline))
        return 1;
    const int owned = nameHasOwner(bus, deadline);
    if (owned != 0)
        return owned > 0 ? 0 : 1;
    return startDirectly(bus, program, false);
}
