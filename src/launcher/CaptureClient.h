// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

// `tessel --capture`: the one client of the request, for the launcher (`tessel`) and for the
// Qt program alike, without Qt (libdbus, on a private connection to the session bus).
//
// The request is the method Capture of the running instance (bus name org.merrow.tessel,
// object /org/merrow/tessel, interface org.merrow.tessel). When none runs the bus starts one
// through the package's service file, and the reply comes once that instance has taken the
// request. An instance too old to know the method gets the capture signal instead.
//
// The whole request (connecting, authenticating, Hello, the call) has one deadline. A bus
// that answers with nonsense, answers nothing or goes away ends it with a line on stderr;
// the connection's limits keep what it may send small.
namespace CaptureClient {

enum class Outcome {
    taken,      // a running instance took the request
    failed,     // it could not be made or was refused; the reason is on stderr, in one line
    notRunning, // no instance runs and the bus started none (no service file, or the start
                // failed): the request is for whoever can start Tessel directly
};

// The budget of one request: 20 s, the start-up of a Tessel on a loaded machine included.
std::chrono::milliseconds requestTimeout();

// Asks the running instance (or the one the bus starts from its service file).
Outcome ask(std::chrono::milliseconds timeout = requestTimeout());

// The full client: ask(), and when no instance runs and the bus started none, `program` is
// started directly and asked once its name is on the bus (or, when a Tessel of this user is
// already starting, that one is waited for). Returns the exit status: 0 once a running
// instance has taken the request; otherwise 1, with the reason on stderr in one line.
int requestCapture(const std::string &program);

// Makes sure an instance runs, without asking it for anything: 0 once one owns the name
// (`program` started directly when none did, as requestCapture does); 1 with the reason on
// stderr. For the capture with options, which the Qt program asks for itself.
int startInstance(const std::string &program);

} // namespace CaptureClient
