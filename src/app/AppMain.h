// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class AppDelegate;

// Runs a changed copy of the program: called once the delegate exists, before launch.
using AppSetup = std::function<void(AppDelegate &)>;

// The whole program, from the command line to the end of the event loop; returns the exit
// status. The binary's main calls it as it is; a test program may change the delegate first.
int tesselMain(int argc, char **argv, const AppSetup &setup = {});
