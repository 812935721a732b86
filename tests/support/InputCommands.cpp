// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputCommands.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

// Reads one command per line, passes it to the callbacks of an InputDevice and answers each line
// with ok or an error that repeats it. The device settles before every answer, so a caller that
// waits for the answer can rely on the input having been processed. A failed settle ends the loop
// with status 1 and no answer.
int runInputCommands(std::istream &input, std::ostream &out, const InputDevice &device)
{
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        bool ok = true;
        if (verb == "extent") {
            int w = 0, h = 0;
            in >> w >> h;
            if (!in.fail())
                device.extent(w, h);
        } else if (verb == "move") {
            double x = 0, y = 0;
            in >> x >> y;
            ok = in.fail() || device.move(x, y);
        } else if (verb == "down" || verb == "up") {
            ok = device.button(verb == "down");
        } else if (verb == "click") {
            ok = device.button(true) && device.button(false);
        } else if (verb == "key" || verb == "press" || verb == "release") {
            uint32_t code = 0;
            in >> code;
            if (!in.fail()) {
                if (verb != "release")
                    ok = device.key(code, true);
                // The release is sent even when the press was refused, so that no key stays down.
                // Testing ok last keeps the call from being skipped.
                if (verb != "press")
                    ok = device.key(code, false) && ok;
            }
        } else if (verb == "wheel") {
            int notches = 0;
            in >> notches;
            ok = in.fail() || (device.wheel && device.wheel(notches));
        } else if (verb == "sleep") {
            int ms = 0;
            in >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else {
            ok = verb.empty();
        }
        // Missing or malformed arguments end up here for every verb. A blank line also fails to
        // parse, but counts as ok.
        if (!verb.empty() && in.fail())
            ok = false;
        if (!device.settle())
            return 1;
        out << (ok ? "ok" : "error " + line) << std::endl;
    }
    return 0;
}
