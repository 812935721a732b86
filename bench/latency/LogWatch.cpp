// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogWatch.h"

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Follows a file by byte offset: an inotify watch on its folder wakes the waiter, and each round
// reads whatever lies beyond the offset. Text after the last newline is held back until its line
// is complete, so callers get whole lines even when a writer flushes in the middle of one. The
// offset and the held text are shared by all reads, so lines taken by one call are not returned by
// the next.
LogWatch::LogWatch(std::string file) : path(std::move(file))
{
    inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const std::string folder = path.substr(0, path.rfind('/'));
    // The folder, not the file: the file may be created after we start watching.
    if (inotifyFd >= 0 &&
        inotify_add_watch(inotifyFd, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE) < 0)
        std::perror(("latency-probe: inotify " + folder).c_str());
}

LogWatch::~LogWatch()
{
    if (inotifyFd >= 0)
        close(inotifyFd);
}

void LogWatch::skipToEnd()
{
    struct stat st {};
    // A missing file counts as empty, so its very first line will be seen.
    offset = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    partial.clear();
}

std::string LogWatch::readNew()
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::string text;
    if (std::fseek(f, long(offset), SEEK_SET) == 0) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            text.append(buffer, n);
            offset += static_cast<long long>(n);
        }
    }
    std::fclose(f);
    partial += text;
    // With "ab\ncd" in `partial`, "ab\n" is returned and "cd" waits for the next read.
    const size_t end = partial.rfind('\n');
    if (end == std::string::npos)
        return {};
    std::string lines = partial.substr(0, end + 1);
    partial.erase(0, end + 1);
    return lines;
}

std::string LogWatch::waitForLine(const std::string &text, TimePoint deadline, TimePoint *seenAt)
{
    std::string pending;
    for (;;) {
        pending += readNew();
        const TimePoint now = Clock::now();
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = pending.substr(start, end - start);
            if (line.find(text) != std::string::npos) {
                if (seenAt)
                    *seenAt = now;
                return line;
            }
        }
        pending.clear();
        const double left = msSince(Clock::now(), deadline);
        if (left <= 0)
            return {};
        // poll ignores a negative descriptor, so without inotify this is a plain sleep between
        // reads.
        pollfd fd = {inotifyFd, POLLIN, 0};
        // inotify wakes us at the write; the short cap covers a missed event.
        poll(&fd, 1, int(std::min(left, 20.0)) + 1);
        // Unread events would make the next poll return at once; the descriptor is non-blocking,
        // so read ends the loop.
        char drain[4096];
        while (read(inotifyFd, drain, sizeof drain) > 0) {
        }
    }
}
