// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <string>

// Follows a log file that other processes append to and reports the moment a line with
// a given text is written. Its folder must exist; the file may not yet.
class LogWatch {
public:
    explicit LogWatch(std::string path);
    ~LogWatch();
    LogWatch(const LogWatch &) = delete;
    LogWatch &operator=(const LogWatch &) = delete;

    // From here on only lines written after this call count.
    void skipToEnd();
    // Waits for a new complete line containing `text`; returns it (empty on timeout) and
    // when it was seen.
    std::string waitForLine(const std::string &text, TimePoint deadline, TimePoint *seenAt = nullptr);
    // Every complete line written since the last read.
    std::string readNew();

private:
    std::string path;
    int inotifyFd = -1;
    long long offset = 0;
    std::string partial;
};
