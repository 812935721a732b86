#pragma once

#include <string>

// The full `tessel --capture` client, without Qt (libdbus), for what the launcher's quick
// path (QuickCapture) cannot settle.
//
// The request is the method Capture of the running instance (bus name org.merrow.tessel).
// When none runs the bus starts one through the package's service file; where the bus has
// no such file or cannot start it, `program` is started directly and asked once its name is
// on the bus (or, when a Tessel of this user is already starting, that one is waited for). An instance too old to know the method gets the capture signal instead.
namespace CaptureClient {
// Returns the exit status: 0 once a running instance has taken the request; otherwise 1,
// with the reason on stderr in one line.
int requestCapture(const std::string &program);
} // namespace CaptureClient
