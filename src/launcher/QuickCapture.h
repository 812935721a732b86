#pragma once

// The launcher's own `tessel --capture`: the method Capture of the running instance, spoken
// straight over the session bus's socket (the D-Bus wire protocol: EXTERNAL authentication,
// Hello, one method call), so the command costs a process start of a program that loads no
// library but the C and C++ runtimes. The bus may start Tessel from its service file.
namespace QuickCapture {
enum class Outcome {
    taken,   // an instance took the request
    failed,  // it was refused for a reason printed on stderr
    handOff, // this path cannot decide (no bus reachable, no instance and none started by the
             // bus, an instance without the method): the full client takes over
};

Outcome request();
} // namespace QuickCapture
