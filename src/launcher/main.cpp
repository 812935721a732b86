// SPDX-License-Identifier: GPL-3.0-or-later
// The installed `tessel`: a small program that answers `tessel --capture` itself (the
// request of CaptureClient, over libdbus) and hands every other command line to the Qt
// program, by exec, so the process, its id and its arguments stay the same. A capture request
// it cannot settle on the bus (no instance runs and the bus started none) goes to the Qt
// program too, whose client starts Tessel directly or says why it cannot.
#include "launcher/CaptureClient.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef TESSEL_APP_FROM_BINDIR
#error "TESSEL_APP_FROM_BINDIR names the Qt program relative to the launcher's folder"
#endif

namespace {

std::string ownFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    const auto slash = s.rfind('/');
    return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

// The Qt program: beside the launcher in a build tree, in the library folder once installed.
std::string appProgram()
{
    const std::string folder = ownFolder();
    for (const std::string &candidate : {folder + "/tessel-app", folder + "/" + TESSEL_APP_FROM_BINDIR})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return folder + "/" + TESSEL_APP_FROM_BINDIR;
}

} // namespace

int main(int argc, char **argv)
{
    bool onlyCapture = argc > 1;
    for (int i = 1; i < argc; ++i)
        onlyCapture = onlyCapture && std::strcmp(argv[i], "--capture") == 0;
    if (onlyCapture) {
        switch (CaptureClient::ask()) {
        case CaptureClient::Outcome::taken:
            return 0;
        case CaptureClient::Outcome::failed:
            return 1;
        case CaptureClient::Outcome::notRunning:
            break;
        }
    }
    const std::string app = appProgram();
    ::execv(app.c_str(), argv);
    std::fprintf(stderr, "tessel: cannot run %s: %s\n", app.c_str(), std::strerror(errno));
    return 127;
}
