// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts and ends the programs under test and reads their memory figures from /proc.
class Process {
public:
    // Starts `argv` with our environment plus `extraEnv`, its output appended to `logFile`
    // (its standard error to `errorFile` instead, when given). Returns the pid, or -1 when it
    // could not start.
    static pid_t spawn(const std::vector<std::string> &argv,
                       const std::map<std::string, std::string> &extraEnv, const std::string &logFile,
                       const std::string &errorFile = {});
    // Waits for the exit of a child; false on timeout.
    static bool waitExit(pid_t pid, TimePoint deadline, int *status = nullptr);
    // SIGTERM, then SIGKILL when it has not gone within the grace period.
    static void stop(pid_t pid, double graceMs = 2000);
    static bool running(pid_t pid);

    // A "Vm…" field of /proc/PID/status in MiB; negative when unreadable.
    static double statusMiB(pid_t pid, const char *field);
    // Resets VmHWM to the current resident size (Linux clear_refs 5).
    static bool resetPeak(pid_t pid);
};
