// SPDX-License-Identifier: GPL-3.0-or-later
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts children with posix_spawn, waits for them with a non-blocking waitpid loop, and reads or
// resets their memory counters through /proc. Stopping a process uses the same loop, so a child
// that ends in time is also reaped.
extern char **environ;

pid_t Process::spawn(const std::vector<std::string> &argv, const std::map<std::string, std::string> &extraEnv,
                     const std::string &logFile, const std::string &errorFile)
{
    // Inherited entries with an overridden key are dropped, so the child sees each such name once:
    // A=1 here and A=2 in `extraEnv` leaves only A=2.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!extraEnv.count(key))
            env.push_back(entry);
    }
    for (const auto &[key, value] : extraEnv)
        env.push_back(key + "=" + value);

    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // These pointers lead into the strings of `env`, which must not change from here on.
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // File actions run in the order they were added, so standard output already is the log when it
    // is duplicated.
    if (errorFile.empty())
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
    pid_t pid = -1;
    // The error number is the return value, hence strerror(rc) and not errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "latency-probe: cannot start %s: %s\n", args[0], std::strerror(rc));
        return -1;
    }
    return pid;
}

bool Process::waitExit(pid_t pid, TimePoint deadline, int *status)
{
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid, &st, WNOHANG);
        // ECHILD means there is no such child left to wait for; that counts as gone, with status
        // 0.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status)
                *status = st;
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        sleepMs(0.5);
    }
}

void Process::stop(pid_t pid, double graceMs)
{
    // kill() takes 0 and negative numbers as process groups or as everything it may signal, so an
    // unset pid of -1 must not get through.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!waitExit(pid, deadlineIn(graceMs))) {
        kill(pid, SIGKILL);
        waitExit(pid, deadlineIn(5000));
    }
}

bool Process::running(pid_t pid)
{
    // Signal 0 only tests for existence; an exited child still counts until it is reaped.
    return pid > 0 && kill(pid, 0) == 0;
}

double Process::statusMiB(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        // For VmRSS, "VmRSS:   20480 kB" matches; stod skips the blanks, stops at the unit, and
        // 20.0 is returned.
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0; // the kernel reports kB
    }
    return -1;
}

bool Process::resetPeak(pid_t pid)
{
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
    // The write reaches the kernel at the flush, so only then is a refusal known.
    return bool(out.flush());
}
