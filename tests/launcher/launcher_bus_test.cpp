// SPDX-License-Identifier: GPL-3.0-or-later
// `tessel --capture` (the installed launcher, run as a child) against buses of the test's
// own: a fake bus, a unix socket in a temporary folder that speaks scripted bytes, and a
// real dbus-daemon with a stand-in for the running Tessel. The launcher runs from a copy
// beside a stand-in `tessel-app` that only reports the hand-off, so no real program starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The request's budget in these runs (the launcher of a test build takes it from
// TESSEL_TEST_CAPTURE_TIMEOUT_MS). Against the fakes a request that is not answered ends
// there; against the real bus the budget is only an upper bound for a slow machine.
constexpr milliseconds fakeBudget(2000);
constexpr milliseconds realBudget(15000);
// What the launcher's peak resident memory may grow by over that of a run against a bus
// that closes at once: room for libdbus's buffers, far below what a client that stores
// whatever a flood sends would reach within its budget.
constexpr long rssGrowthKiB = 16 * 1024;

// A temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        // A unix socket's path has room for 107 bytes: a long TMPDIR falls back to /tmp.
        const char *tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp && std::strlen(tmp) < 60 ? tmp : "/tmp";
        std::string pattern = base + "/tessel-bus-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// --- The wire format, as the fakes write and read it --------------------------------------

// A D-Bus message built in either byte order; the offsets of its header fields' values are
// kept so that a case can break one of them after the fact.
class Wire {
public:
    Wire(char order, uint8_t type, uint32_t serial) : order_(order)
    {
        bytes_ = {order, char(type), 0, 1};
        u32(0); // body length, set by bytes()
        u32(serial);
        u32(0); // header fields' length, set by bytes()
    }
    Wire &string(uint8_t code, char type, const std::string &value)
    {
        beginField(code, type);
        align(4);
        at_[code] = bytes_.size();
        u32(uint32_t(value.size()));
        bytes_ += value;
        bytes_.push_back('\0');
        return *this;
    }
    Wire &number(uint8_t code, uint32_t value)
    {
        beginField(code, 'u');
        align(4);
        at_[code] = bytes_.size();
        u32(value);
        return *this;
    }
    Wire &signature(const std::string &sig)
    {
        beginField(8, 'g');
        at_[8] = bytes_.size();
        bytes_.push_back(char(sig.size()));
        bytes_ += sig;
        bytes_.push_back('\0');
        return *this;
    }
    Wire &bodyString(const std::string &value)
    {
        body_.clear();
        put32(body_, uint32_t(value.size()));
        body_ += value;
        body_.push_back('\0');
        return *this;
    }
    // Where the value of header field code starts (a string's length word).
    size_t fieldAt(uint8_t code) const { return at_[code]; }
    std::string bytes() const
    {
        std::string out = bytes_;
        const uint32_t fields = uint32_t(out.size() - 16);
        while (out.size() % 8)
            out.push_back('\0');
        out += body_;
        set32(out, 4, uint32_t(body_.size()));
        set32(out, 12, fields);
        return out;
    }
    void set32(std::string &s, size_t at, uint32_t v) const
    {
        for (int i = 0; i < 4; ++i)
            s[at + size_t(i)] = char(order_ == 'l' ? (v >> (8 * i)) : (v >> (8 * (3 - i))));
    }

private:
    void beginField(uint8_t code, char type)
    {
        align(8);
        bytes_.push_back(char(code));
        bytes_.push_back(1);
        bytes_.push_back(type);
        bytes_.push_back('\0');
    }
    void align(size_t n)
    {
        while (bytes_.size() % n)
            bytes_.push_back('\0');
    }
    void u32(uint32_t v) { put32(bytes_, v); }
    void put32(std::string &s, uint32_t v) const
    {
        s.resize(s.size() + 4);
        set32(s, s.size() - 4, v);
    }
    char order_;
    std::string bytes_, body_;
    size_t at_[16] = {};
};

constexpr uint8_t methodReturn = 2, errorReply = 3;
constexpr uint8_t fieldErrorName = 4, fieldReplySerial = 5, fieldDestination = 6, fieldSender = 7;

std::string helloReply(char order, uint32_t serial)
{
    return Wire(order, methodReturn, 1)
        .number(fieldReplySerial, serial)
        .string(fieldDestination, 's', ":1.7")
        .string(fieldSender, 's', "org.freedesktop.DBus")
        .signature("s")
        .bodyString(":1.7")
        .bytes();
}

std::string captureReturn(char order, uint32_t serial)
{
    return Wire(order, methodReturn, 2).number(fieldReplySerial, serial).string(fieldSender, 's', ":1.1").bytes();
}

Wire captureError(uint32_t serial, const std::string &name, const std::string &text)
{
    Wire w('l', errorReply, 2);
    w.string(fieldErrorName, 's', name)
        .number(fieldReplySerial, serial)
        .string(fieldSender, 's', ":1.1")
        .signature("s")
        .bodyString(text);
    return w;
}

// A message the client sent, as far as the fakes look at it.
struct Call {
    uint8_t type = 0, flags = 0;
    uint32_t serial = 0;
    std::string path, interface, member, destination;
};

// --- The fake bus -------------------------------------------------------------------------

// The fake's side of one connection: reads and writes with short waits, so that a script
// ends soon after the client is gone or the test says stop.
class Peer {
public:
    Peer(int fd, const std::atomic<bool> &stop) : fd_(fd), stop_(stop) {}

    // The server's side of the authentication: the credentials byte, AUTH → OK,
    // NEGOTIATE_UNIX_FD → AGREE_UNIX_FD, BEGIN.
    bool authenticate()
    {
        if (!readAuthLine())
            return false;
        write("OK 0123456789abcdef0123456789abcdef\r\n");
        std::string line;
        while (readLine(line)) {
            if (line == "BEGIN")
                return true;
            write(line == "NEGOTIATE_UNIX_FD" ? "AGREE_UNIX_FD\r\n" : "ERROR\r\n");
        }
        return false;
    }
    // Reads up to the client's AUTH line (the NUL byte before it included).
    bool readAuthLine()
    {
        std::string line;
        if (!readLine(line))
            return false;
        if (!line.empty() && line[0] == '\0')
            line.erase(0, 1);
        return line.rfind("AUTH", 0) == 0;
    }
    bool readLine(std::string &line)
    {
        for (;;) {
            const size_t end = in_.find("\r\n");
            if (end != std::string::npos) {
                line = in_.substr(0, end);
                in_.erase(0, end + 2);
                return true;
            }
            if (in_.size() > 4096 || !fill())
                return false;
        }
    }
    bool readCall(Call &c)
    {
        while (in_.size() < 16)
            if (!fill())
                return false;
        const bool little = in_[0] == 'l';
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= uint32_t(uint8_t(in_[at + size_t(i)])) << (little ? 8 * i : 8 * (3 - i));
            return v;
        };
        const size_t fieldsEnd = 16 + u32(12);
        const size_t total = ((fieldsEnd + 7) & ~size_t(7)) + u32(4);
        if (total > 1 << 20)
            return false;
        while (in_.size() < total)
            if (!fill())
                return false;
        c = Call{};
        c.type = uint8_t(in_[1]);
        c.flags = uint8_t(in_[2]);
        c.serial = u32(8);
        for (size_t i = 16; i < fieldsEnd;) {
            const uint8_t code = uint8_t(in_[i]);
            const char type = in_[i + 2];
            i += 4;
            if (type == 's' || type == 'o') {
                i = (i + 3) & ~size_t(3);
                const uint32_t len = u32(i);
                const std::string value = in_.substr(i + 4, len);
                i += 4 + len + 1;
                if (code == 1)
                    c.path = value;
                else if (code == 2)
                    c.interface = value;
                else if (code == 3)
                    c.member = value;
                else if (code == 6)
                    c.destination = value;
            } else if (type == 'g') {
                i += 1 + uint8_t(in_[i]) + 1;
            } else {
                i = ((i + 3) & ~size_t(3)) + 4; // 'u' (REPLY_SERIAL, UNIX_FDS)
            }
            i = (i + 7) & ~size_t(7);
        }
        in_.erase(0, total);
        return true;
    }
    // Hello and Capture, which the client sends together.
    bool readHelloAndCapture(uint32_t &hello, uint32_t &capture)
    {
        Call a, b;
        if (!readCall(a) || !readCall(b))
            return false;
        hello = a.serial;
        capture = b.serial;
        return a.member == "Hello" && b.member == "Capture";
    }
    bool write(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            if (stop_)
                return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
    // Writes chunk over and over until the client is gone (or 1 GiB went out).
    void flood(const std::string &chunk)
    {
        for (size_t sent = 0; sent < (size_t(1) << 30) && write(chunk); sent += chunk.size()) {
        }
    }
    // Reads and drops whatever comes until the client is gone.
    void idle()
    {
        while (fill())
            in_.clear();
    }

private:
    bool fill()
    {
        char b[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r == 0 || (r < 0 && errno == EINTR))
                continue;
            const ssize_t n = ::recv(fd_, b, sizeof b, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            in_.append(b, size_t(n));
            return true;
        }
        return false;
    }
    int fd_;
    const std::atomic<bool> &stop_;
    std::string in_;
};

using Script = std::function<void(Peer &, std::vector<Call> &seen)>;

// A bus at unix:path=DIR/bus that takes one connection and runs a script on it, in a thread
// of its own. Without accepting it keeps its queue of waiting connections full instead, so
// that a client's connect() blocks.
class FakeBus {
public:
    FakeBus(const std::string &dir, Script script, bool accepts = true) : path_(dir + "/bus")
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path_.c_str());
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
            ::listen(listener_, accepts ? 8 : 0) != 0)
            throw std::runtime_error("fake bus: " + std::string(std::strerror(errno)));
        if (!accepts) {
            // A backlog of 0 holds one connection; this one fills it.
            filler_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(filler_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
                throw std::runtime_error("fake bus filler: " + std::string(std::strerror(errno)));
            return;
        }
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd p{listener_, POLLIN, 0};
            while (!stop_ && ::poll(&p, 1, 50) == 0) {
            }
            if (stop_)
                return;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            Peer peer(fd, stop_);
            std::vector<Call> seen;
            script(peer, seen);
            ::close(fd);
            const std::lock_guard<std::mutex> lock(mutex_);
            seen_ = std::move(seen);
        });
    }
    ~FakeBus()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (filler_ >= 0)
            ::close(filler_);
        ::close(listener_);
        ::unlink(path_.c_str());
    }
    FakeBus(const FakeBus &) = delete;
    FakeBus &operator=(const FakeBus &) = delete;

    std::string address() const { return "unix:path=" + path_; }
    // Ends the script (after the client is gone) and returns what it saw.
    std::vector<Call> finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        const std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::string path_;
    int listener_ = -1, filler_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Call> seen_;
};

// --- The launcher, run as a child ---------------------------------------------------------

struct LauncherRun {
    bool exited = false; // false: ended by a signal, or killed for running on
    int status = -1;
    int signal = 0;
    std::string err;
    double seconds = 0;
    long peakRssKiB = 0;
};

// `tessel --capture` against the bus at address, from the launcher's copy beside a stand-in
// `tessel-app` that reports the hand-off (exit status 7) instead of starting anything.
LauncherRun runCapture(const std::string &address, milliseconds budget)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0 &&
            std::strncmp(*e, "TESSEL_TEST_CAPTURE_TIMEOUT_MS=", 31) != 0)
            env.emplace_back(*e);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    env.push_back("TESSEL_TEST_CAPTURE_TIMEOUT_MS=" + std::to_string(budget.count()));
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const char *argv[] = {"tessel", "--capture", nullptr};

    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2");
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::execve(TESSEL_LAUNCHER, const_cast<char **>(argv), envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    LauncherRun r;
    // Past this it counts as a hang: the run is killed and fails its checks.
    const auto giveUp = start + 3 * budget + std::chrono::seconds(5);
    char b[4096];
    for (;;) {
        pollfd p{err[0], POLLIN, 0};
        const int left = int(std::chrono::duration_cast<milliseconds>(giveUp - Clock::now()).count());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        const ssize_t n = ::read(err[0], b, sizeof b);
        if (n <= 0)
            break;
        if (r.err.size() < 65536)
            r.err.append(b, size_t(n));
    }
    ::close(err[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            r.peakRssKiB = usage.ru_maxrss;
            return r;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.peakRssKiB = usage.ru_maxrss;
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

// The launcher's peak resident memory against a bus that closes at once: the floor the
// other runs are measured against (a sanitizer build's floor is far higher than a plain one).
long floorRssKiB()
{
    static const long floor = [] {
        TempDir dir;
        FakeBus bus(dir.path(), [](Peer &, std::vector<Call> &) {});
        return runCapture(bus.address(), fakeBudget).peakRssKiB;
    }();
    return floor;
}

std::string describe(const LauncherRun &r)
{
    std::ostringstream s;
    s << (r.exited ? "exit status " + std::to_string(r.status)
                   : r.signal ? "ended by signal " + std::string(strsignal(r.signal)) : std::string("killed: ran on"))
      << " after " << r.seconds << " s, peak RSS " << r.peakRssKiB << " KiB, stderr: [" << r.err << "]";
    return s.str();
}

// The checks every run owes, whatever the bus did: it ended by itself within twice its budget,
// its memory stayed bounded, and it said what happened in one line (or nothing on success).
void expectWellBehaved(const LauncherRun &r, milliseconds budget, int status, const std::string &says)
{
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, status) << describe(r);
    EXPECT_LT(r.seconds, 2.0 * std::chrono::duration<double>(budget).count()) << describe(r);
    EXPECT_LE(r.peakRssKiB, floorRssKiB() + rssGrowthKiB) << "floor " << floorRssKiB() << " KiB; " << describe(r);
    if (says.empty()) {
        EXPECT_EQ(r.err, "") << describe(r);
    } else {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << describe(r);
        EXPECT_EQ(r.err.rfind("tessel: ", 0) == 0 || r.err.rfind("handed off", 0) == 0, true) << describe(r);
        EXPECT_NE(r.err.find(says), std::string::npos) << "wanted \"" << says << "\"; " << describe(r);
    }
}

// --- The fake buses' cases ----------------------------------------------------------------

struct FakeCase {
    const char *name;
    Script script;
    int status;       // the launcher's exit status (7: handed off to tessel-app)
    const char *says; // in its one line on stderr; empty: nothing on stderr
    bool accepts = true;
};

// An error reply to Capture whose error name's length word says length instead.
Script brokenErrorName(uint32_t length)
{
    return [length](Peer &peer, std::vector<Call> &) {
        uint32_t hello = 0, capture = 0;
        if (!peer.authenticate() || !peer.readHelloAndCapture(hello, capture))
            return;
        peer.write(helloReply('l', hello));
        const Wire w = captureError(capture, "org.merrow.tessel.Error.Busy", "busy");
        std::string bytes = w.bytes();
        w.set32(bytes, w.fieldAt(fieldErrorName), length);
        peer.write(bytes);
        peer.idle();
    };
}

Script answersCapture(std::function<std::string(uint32_t capture)> reply)
{
    return [reply](Peer &peer, std::vector<Call> &seen) {
        uint32_t hello = 0, capture = 0;
        if (!peer.authenticate() || !peer.readHelloAndCapture(hello, capture))
            return;
        peer.write(helloReply('l', hello));
        peer.write(reply(capture));
        // Whatever the client sends next (the signal, after UnknownMethod) is recorded.
        Call c;
        while (peer.readCall(c))
            seen.push_back(c);
    };
}

const char *const refused = "ended the connection before letting this client in";
const char *const notIn = "this client in"; // refused, or not let in within the budget
const char *const ended = "ended before the capture request was answered";

std::vector<FakeCase> fakeCases()
{
    return {
        {"huge_error_name_length", brokenErrorName(0xfffffff0u), 1, ended},
        // The error name's length runs past the end of the header fields, into the body.
        {"error_name_past_the_header", brokenErrorName(64), 1, ended},
        {"body_of_2_gib",
         [](Peer &peer, std::vector<Call> &) {
             uint32_t hello = 0, capture = 0;
             if (!peer.authenticate() || !peer.readHelloAndCapture(hello, capture))
                 return;
             const Wire w = captureError(capture, "org.merrow.tessel.Error.Busy", "busy");
             std::string bytes = w.bytes();
             w.set32(bytes, 4, 0x7ffffff0u);
             peer.write(helloReply('l', hello) + bytes);
             peer.flood(std::string(65536, '\0'));
         },
         1, ended},
        // Valid D-Bus: a bus may answer in its own byte order.
        {"big_endian_reply",
         [](Peer &peer, std::vector<Call> &seen) {
             if (!peer.authenticate())
                 return;
             Call hello, capture;
             if (!peer.readCall(hello) || !peer.readCall(capture))
                 return;
             seen.push_back(hello);
             seen.push_back(capture);
             peer.write(helloReply('B', hello.serial) + captureReturn('B', capture.serial));
             peer.idle();
         },
         0, ""},
        {"auth_one_endless_line",
         [](Peer &peer, std::vector<Call> &) {
             if (peer.readAuthLine())
                 peer.flood(std::string(65536, 'x'));
         },
         1, refused},
        {"auth_endless_junk_lines",
         [](Peer &peer, std::vector<Call> &) {
             std::string lines;
             while (lines.size() < 65536)
                 lines += "NOT A BUS SPEAKING\r\n";
             if (peer.readAuthLine())
                 peer.flood(lines);
         },
         1, notIn},
        {"auth_wrong_answer",
         [](Peer &peer, std::vector<Call> &) {
             if (peer.readAuthLine() && peer.write("HELLO THERE\r\n"))
                 peer.idle();
         },
         1, notIn},
        {"junk_after_authentication",
         [](Peer &peer, std::vector<Call> &) {
             if (peer.authenticate() && peer.write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"))
                 peer.idle();
         },
         1, ended},
        {"silent_bus", [](Peer &peer, std::vector<Call> &) { peer.idle(); }, 1, "did not let this client in within 2 s"},
        {"silent_after_hello",
         [](Peer &peer, std::vector<Call> &) {
             uint32_t hello = 0, capture = 0;
             if (peer.authenticate() && peer.readHelloAndCapture(hello, capture) && peer.write(helloReply('l', hello)))
                 peer.idle();
         },
         1, "no answer to the capture request within 2 s"},
        {"closes_at_once", [](Peer &, std::vector<Call> &) {}, 1, refused},
        {"never_accepts", nullptr, 1, "did not accept the connection within 2 s", false},
        {"capture_refused", answersCapture([](uint32_t s) {
             return captureError(s, "org.merrow.tessel.Error.Busy", "a capture is already on screen").bytes();
         }),
         1, "did not take the capture request: a capture is already on screen"},
        {"no_instance_no_service_file", answersCapture([](uint32_t s) {
             return captureError(s, "org.freedesktop.DBus.Error.ServiceUnknown", "not provided by any .service files")
                 .bytes();
         }),
         7, "handed off to tessel-app: --capture"},
        {"service_file_start_failed", answersCapture([](uint32_t s) {
             return captureError(s, "org.freedesktop.DBus.Error.Spawn.ChildExited", "exited with status 1").bytes();
         }),
         7, "handed off to tessel-app: --capture"},
        // An instance older than the method: it gets the signal.
        {"instance_without_the_method", answersCapture([](uint32_t s) {
             return captureError(s, "org.freedesktop.DBus.Error.UnknownMethod", "no such method").bytes();
         }),
         0, ""},
    };
}

class FakeBusTest : public testing::TestWithParam<FakeCase> {};

TEST_P(FakeBusTest, EndsWithinTheBudgetWithBoundedMemoryAndSaysWhy)
{
    const FakeCase &c = GetParam();
    floorRssKiB();
    TempDir dir;
    FakeBus bus(dir.path(), c.script, c.accepts);
    const LauncherRun r = runCapture(bus.address(), fakeBudget);
    const std::vector<Call> seen = bus.finish();
    expectWellBehaved(r, fakeBudget, c.status, c.says);

    const std::string name = c.name;
    if (name == "big_endian_reply") {
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].member, "Hello");
        EXPECT_EQ(seen[0].destination, "org.freedesktop.DBus");
        const Call &capture = seen[1];
        EXPECT_EQ(capture.type, 1); // a method call
        EXPECT_EQ(capture.destination, "org.merrow.tessel");
        EXPECT_EQ(capture.path, "/org/merrow/tessel");
        EXPECT_EQ(capture.interface, "org.merrow.tessel");
        EXPECT_EQ(capture.member, "Capture");
        EXPECT_EQ(capture.flags & 0x2, 0) << "the bus may start Tessel from its service file";
    } else if (name == "instance_without_the_method") {
        const bool signalled = std::any_of(seen.begin(), seen.end(), [](const Call &s) {
            return s.type == 4 && s.interface == "org.merrow.tessel" && s.member == "capture";
        });
        EXPECT_TRUE(signalled) << "the capture signal goes out instead";
    }
}

INSTANTIATE_TEST_SUITE_P(Launcher, FakeBusTest, testing::ValuesIn(fakeCases()),
                         [](const testing::TestParamInfo<FakeCase> &i) { return std::string(i.param.name); });

// --- A real session bus -------------------------------------------------------------------

// A child process: its stdout is read line by line; SIGTERM and a wait at the end.
class Child {
public:
    Child(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {})
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char *> argv, envp;
        std::vector<std::string> a = args;
        for (std::string &s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Child()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(out_);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // The next line of its stdout, within ms; nothing if it ends or the time runs out.
    std::optional<std::string> line(int ms = 10000)
    {
        const auto end = Clock::now() + milliseconds(ms);
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            pollfd p{out_, POLLIN, 0};
            const int left = int(std::chrono::duration_cast<milliseconds>(end - Clock::now()).count());
            if (left <= 0 || ::poll(&p, 1, left) <= 0)
                return std::nullopt;
            char b[512];
            const ssize_t n = ::read(out_, b, sizeof b);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(b, size_t(n));
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// dbus-daemon on a configuration of the test's own: its socket in the temporary folder, and
// service files (when asked for) only from the folder's services/.
class SessionBus {
public:
    SessionBus(const std::string &dir, bool serviceDir)
    {
        const std::string config = dir + "/session.conf";
        std::ofstream f(config);
        f << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
          << dir << "</listen>\n  <auth>EXTERNAL</auth>\n";
        if (serviceDir)
            f << "  <servicedir>" << dir << "/services</servicedir>\n";
        f << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
        f.close();
        daemon_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                                                 "--nosyslog", "--print-address=1"});
        address_ = daemon_->line().value_or("");
    }
    const std::string &address() const { return address_; }

private:
    std::optional<Child> daemon_;
    std::string address_;
};

struct RealCase {
    const char *name;
    enum class Instance { running, startedByTheBus, none, refusing } instance;
    int status;
    const char *says;
};

class RealBusTest : public testing::TestWithParam<RealCase> {};

TEST_P(RealBusTest, CaptureReachesTheInstance)
{
    const RealCase &c = GetParam();
    floorRssKiB();
    TempDir dir;
    const std::string log = dir.path() + "/captures.log";
    const bool serviceFile = c.instance == RealCase::Instance::startedByTheBus;
    if (serviceFile) {
        fs::create_directory(dir.path() + "/services");
        std::ofstream(dir.path() + "/services/org.merrow.tessel.service")
            << "[D-BUS Service]\nName=org.merrow.tessel\nExec=" << FAKE_TESSEL_SERVICE << " " << log << "\n";
    }
    SessionBus bus(dir.path(), serviceFile);
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";

    std::optional<Child> instance;
    if (c.instance == RealCase::Instance::running || c.instance == RealCase::Instance::refusing) {
        std::vector<std::string> args{FAKE_TESSEL_SERVICE, log};
        if (c.instance == RealCase::Instance::refusing)
            args.push_back("refuse");
        instance.emplace(args, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
        ASSERT_EQ(instance->line(), std::optional<std::string>("ready"));
    }

    const LauncherRun r = runCapture(bus.address(), realBudget);
    expectWellBehaved(r, realBudget, c.status, c.says);
    std::ifstream in(log);
    const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(calls, c.instance == RealCase::Instance::none ? "" : "Capture\n") << "the instance's calls";
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, RealBusTest,
    testing::Values(RealCase{"instance_running", RealCase::Instance::running, 0, ""},
                    RealCase{"started_from_the_service_file", RealCase::Instance::startedByTheBus, 0, ""},
                    RealCase{"no_instance_no_service_file", RealCase::Instance::none, 7,
                             "handed off to tessel-app: --capture"},
                    RealCase{"instance_refuses", RealCase::Instance::refusing, 1,
                             "the running Tessel did not take the capture request: a capture is already on screen\\x1b[2J\\u202e"}),
    [](const testing::TestParamInfo<RealCase> &i) { return std::string(i.param.name); });

} // namespace
