#pragma once

#include <string>

// `tessel --capture` without Qt: a few D-Bus calls through libdbus, so a key bound to the
// command costs a process start of a small program, not of a GUI application.
//
// The request is the method Capture of the running instance (bus name org.merrow.tessel).
// When none runs the bus starts one through the package's service file; where the bus has
// no such file or cannot start it, `program` is started directly and asked once its name is
// on the bus. An instance too old to know the method gets the capture signal instead.
namespace CaptureClient {
// Returns the exit status: 0 once a running instance has taken the request; otherwise 1,
// with the reason on stderr in one line.
int requestCapture(const std::string &program);
} // namespace CaptureClient
