/*
 * Sends one capture request to the session bus and turns the answer into an Outcome. request()
 * drives a Connection in a fixed order: open, authenticate, one send holding two messages built by
 * Message, then replyTo for the second of them. Replies are matched by serial number, and bytes
 * that have arrived but are not yet consumed wait in the connection's buffer between reads.
 * Failures before the request is sent lead to handOff, while silence after it counts as failed,
 * because the request may already have been acted on.
 */
#include "launcher/QuickCapture.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace {

// The request waits this long for the instance (or for the one the bus starts).
constexpr int replyTimeoutMs = 20000;

// A D-Bus message in little-endian marshalling.
class Message {
public:
    Message(uint8_t type, uint32_t serial)
    {
        // The zero after the type is the flags byte: it leaves a reply expected and lets the bus
        // start the service. The 1 is the protocol version and the last four zeros are the body
        // length.
        bytes_ = {'l', char(type), 0, 1, 0, 0, 0, 0};
        u32(serial);
        u32(0); // the header fields' length, filled in by finish()
    }
    // Appends one header field: code, a one-character type signature with its own length and NUL,
    // then the value. For example "Hello" as type 's' takes 4 + 4 + 5 + 1 = 14 bytes, and the next
    // field's align(8) adds 2 more.
    void field(uint8_t code, char type, const std::string &value)
    {
        align(8);
        bytes_.push_back(char(code));
        bytes_.push_back(1);
        bytes_.push_back(type);
        bytes_.push_back(0);
        if (type == 'g') {
            bytes_.push_back(char(value.size()));
        } else {
            align(4);
            u32(uint32_t(value.size()));
        }
        bytes_ += value;
        // The closing NUL is not counted in the length written before the value.
        bytes_.push_back(0);
    }
    // No body: the header, padded to 8.
    const std::string &finish()
    {
        // Must be computed before the padding, since the length covers the fields only; 16 is the
        // fixed part of the header. Call finish() once, after the last field.
        const uint32_t fields = uint32_t(bytes_.size() - 16);
        std::memcpy(&bytes_[12], &fields, 4);
        align(8);
        return bytes_;
    }

private:
    void u32(uint32_t v)
    {
        char b[4];
        std::memcpy(b, &v, 4);
        bytes_.append(b, 4);
    }
    void align(size_t n)
    {
        while (bytes_.size() % n)
            bytes_.push_back(0);
    }
    std::string bytes_;
};

// Both calls carry no arguments, so there is no signature field. The codes 1, 2, 3 and 6 are path,
// interface, member and destination.
std::string methodCall(uint32_t serial, const char *destination, const char *path, const char *interface,
                       const char *member)
{
    Message m(1, serial);
    m.field(1, 'o', path);
    m.field(2, 's', interface);
    m.field(3, 's', member);
    m.field(6, 's', destination);
    return m.finish();
}

// Monotonic, so that setting the system clock cannot lengthen or shorten a wait.
int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class Connection {
public:
    ~Connection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // The first address of the session bus that accepts a connection.
    bool open()
    {
        const char *env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        std::string addresses;
        // The runtime folder's socket is tried only when the variable is unset or empty, not when
        // its addresses fail.
        if (env && *env) {
            addresses = env;
        } else if (const char *runtime = std::getenv("XDG_RUNTIME_DIR")) {
            addresses = std::string("unix:path=") + runtime + "/bus";
        }
        size_t start = 0;
        // With "unix:path=/a;unix:path=/b" the first piece ends at 12 and the next starts at 13.
        // For the last piece end is the string's size, so start moves past it and the loop stops;
        // an empty list makes one attempt that connectTo refuses.
        while (start <= addresses.size()) {
            const size_t end = std::min(addresses.find(';', start), addresses.size());
            if (connectTo(addresses.substr(start, end - start)))
                return true;
            start = end + 1;
        }
        return false;
    }

    // Sends the user id as the hex of its decimal digits, so uid 1000 becomes "31303030". Messages
    // may follow only after BEGIN; a reply line that does not start with "OK " gives false.
    bool authenticate()
    {
        const std::string uid = std::to_string(::getuid());
        std::string hex;
        for (char c : uid) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
            hex += b;
        }
        // The protocol wants a single NUL byte ahead of the first command. It is built by count
        // because a string literal would end at it.
        if (!send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n"))
            return false;
        std::string line;
        while (line.find("\r\n") == std::string::npos) {
            char b[256];
            const ssize_t n = readSome(b, sizeof b, 5000);
            if (n <= 0)
                return false;
            line.append(b, size_t(n));
        }
        return line.compare(0, 3, "OK ") == 0 && send("BEGIN\r\n");
    }

    bool send(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // A socket may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // closed peer into an error return instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    // The reply to serial: true with error empty for a method return, true with the error's
    // name and text for an error, false when the connection ends or the time runs out.
    bool replyTo(uint32_t serial, std::string &error, std::string &text)
    {
        const int64_t deadline = nowMs() + replyTimeoutMs;
        for (;;) {
            while (buffer_.size() >= 16) {
                if (buffer_[0] != 'l')
                    return false; // the bus answers in our byte order
                uint32_t body = 0, fields = 0;
                std::memcpy(&body, &buffer_[4], 4);
                std::memcpy(&fields, &buffer_[12], 4);
                const size_t headerEnd = 16 + fields;
                // The body begins at the next multiple of 8 after the fields. With 61 bytes of
                // fields and a body of 10, the header ends at 77, the body starts at 80 and the
                // message is 90 bytes long.
                const size_t total = ((headerEnd + 7) & ~size_t(7)) + body;
                if (buffer_.size() < total)
                    break;
                const uint8_t type = uint8_t(buffer_[1]);
                uint32_t replySerial = 0;
                std::string errorName;
                parseFields(headerEnd, replySerial, errorName);
                const size_t bodyStart = (headerEnd + 7) & ~size_t(7);
                // Types 2 and 3 are a method return and an error. Everything else, such as the
                // reply to Hello or a signal from the bus, is dropped below so the next message
                // moves to the front.
                if ((type == 2 || type == 3) && replySerial == serial) {
                    error = type == 3 ? errorName : std::string();
                    text.clear();
                    // An error's text is read as a string: four bytes of length, the characters
                    // and a NUL, so a body under 5 bytes holds none. A length reaching past the
                    // message leaves text empty.
                    if (type == 3 && body >= 5) {
                        uint32_t len = 0;
                        std::memcpy(&len, &buffer_[bodyStart], 4);
                        if (bodyStart + 4 + len <= total)
                            text.assign(&buffer_[bodyStart + 4], len);
                    }
                    return true;
                }
                buffer_.erase(0, total);
            }
            // The deadline covers the whole wait, so unrelated messages do not extend it.
            const int64_t left = deadline - nowMs();
            if (left <= 0)
                return false;
            char b[4096];
            const ssize_t n = readSome(b, sizeof b, int(left));
            if (n <= 0)
                return false;
            buffer_.append(b, size_t(n));
        }
    }

private:
    // Handles only "unix:" addresses with a path or abstract key; other keys, such as guid, are
    // skipped. On failure fd_ is -1 again, ready for the next address.
    bool connectTo(const std::string &address)
    {
        if (address.compare(0, 5, "unix:") != 0)
            return false;
        std::string path;
        bool abstract = false;
        size_t start = 5;
        while (start < address.size()) {
            const size_t end = std::min(address.find(',', start), address.size());
            const std::string kv = address.substr(start, end - start);
            if (kv.compare(0, 5, "path=") == 0) {
                path = unescape(kv.substr(5));
            } else if (kv.compare(0, 9, "abstract=") == 0) {
                path = unescape(kv.substr(9));
                abstract = true;
            }
            start = end + 1;
        }
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        // A path needs room for its closing NUL, and an abstract name for its leading one.
        if (path.empty() || path.size() + (abstract ? 1 : 0) >= sizeof sa.sun_path)
            return false;
        std::memcpy(sa.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        // The exact length matters for abstract names, where trailing zero bytes would count as
        // part of the name. Their leading NUL comes from the zeroed structure.
        const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return false;
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&sa), len) == 0)
            return true;
        ::close(fd_);
        // Keeps the destructor from closing the same descriptor a second time.
        fd_ = -1;
        return false;
    }

    // Turns "%20" into a space; a '%' with fewer than two characters after it is kept as it is.
    static std::string unescape(const std::string &s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                out.push_back(char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(s[i]);
            }
        }
        return out;
    }

    // Gives the number of bytes read, 0 when the peer has closed, and -1 on a timeout or error.
    // Callers treat 0 and -1 alike as the end.
    ssize_t readSome(char *b, size_t size, int timeoutMs)
    {
        pollfd p{fd_, POLLIN, 0};
        int r;
        do
            r = ::poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        if (r <= 0)
            return -1;
        ssize_t n;
        do
            n = ::recv(fd_, b, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    // The reply serial (field 5, "u") and the error name (field 4, "s") of the message at
    // the front of the buffer.
    void parseFields(size_t headerEnd, uint32_t &replySerial, std::string &errorName) const
    {
        // Offsets count from the start of the message, which is also the start of the buffer, so
        // alignment can be computed on i directly.
        size_t i = 16;
        while (i + 4 <= headerEnd) {
            i = (i + 7) & ~size_t(7);
            if (i + 4 > headerEnd)
                return;
            const uint8_t code = uint8_t(buffer_[i]);
            const uint8_t sigLen = uint8_t(buffer_[i + 1]);
            const char type = buffer_[i + 2];
            // Steps over the code, the signature's length, the signature and its NUL: 4 bytes for
            // a one-letter type.
            i += 2 + sigLen + 1;
            if (type == 'u') {
                i = (i + 3) & ~size_t(3);
                uint32_t v = 0;
                std::memcpy(&v, &buffer_[i], 4);
                // The count of attached file descriptors is also a "u", so the type alone does not
                // identify the reply serial.
                if (code == 5)
                    replySerial = v;
                i += 4;
            } else if (type == 's' || type == 'o') {
                i = (i + 3) & ~size_t(3);
                uint32_t len = 0;
                std::memcpy(&len, &buffer_[i], 4);
                if (code == 4)
                    errorName.assign(&buffer_[i + 4], len);
                i += 4 + len + 1;
            } else if (type == 'g') {
                // A signature's length is a single byte and needs no alignment, unlike that of a
                // string.
                i += 1 + uint8_t(buffer_[i]) + 1;
            } else {
                return; // no other type appears in a header
            }
        }
    }

    int fd_ = -1;
    std::string buffer_;
};

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

QuickCapture::Outcome QuickCapture::request()
{
    Connection bus;
    if (!bus.open() || !bus.authenticate())
        return Outcome::handOff;
    // Hello first, as every connection must; the call follows at once, without waiting.
    if (!bus.send(methodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello") +
                  methodCall(2, "org.merrow.tessel", "/org/merrow/tessel", "org.merrow.tessel", "Capture")))
        return Outcome::handOff;
    std::string error, text;
    if (!bus.replyTo(2, error, text)) {
        // The request may have arrived: asking again could capture twice.
        std::fprintf(stderr, "tessel: no answer to the capture request within %d s\n", replyTimeoutMs / 1000);
        return Outcome::failed;
    }
    // replyTo leaves error empty for a method return, which is how acceptance shows here.
    if (error.empty())
        return Outcome::taken;
    // These errors mean that no instance carried out the call, so the full client can ask again
    // without a second capture. Other errors end here with a message.
    if (error == "org.freedesktop.DBus.Error.ServiceUnknown" || error == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
        startsWith(error, "org.freedesktop.DBus.Error.Spawn.") || error == "org.freedesktop.DBus.Error.UnknownMethod" ||
        error == "org.freedesktop.DBus.Error.UnknownObject" || error == "org.freedesktop.DBus.Error.UnknownInterface")
        return Outcome::handOff;
    std::fprintf(stderr, "tessel: the running Tessel did not take the capture request: %s\n",
                 (text.empty() ? error : text).c_str());
    return Outcome::failed;
}
