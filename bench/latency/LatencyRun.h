// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ClipboardReader.h"
#include "LogWatch.h"
#include "Results.h"
#include "SessionBus.h"
#include "XSession.h"

#include <memory>
#include <string>
#include <sys/types.h>

// Everything measured on one X screen, our program and the peer taking turns run by run.
class LatencyRun {
public:
    struct Options {
        std::string config;
        int runs = 20;
        std::string out;
        std::string work;
        std::string tessel;
        std::string trivial;
        std::string qtTools;
        std::string scene;
        bool peer = true;
        bool coldStart = true;
        bool overlay = true;
        bool space = true;
        bool full = true;
    };

    explicit LatencyRun(Options options);
    ~LatencyRun();
    // False when the screen or a program under test could not be set up at all.
    bool run(std::string *error);

private:
    enum class Trigger { signal, command, hotkey, flameshot };
    struct Opened {
        xcb_window_t window = 0;
        double mappedMs = 0;
        double paintedMs = 0;
        pid_t pid = -1; // the process that owns the overlay, when known
        pid_t spawned = -1;
    };

    void measureColdStart();
    bool startResident(std::string *error);
    void measureOverlays();
    void measureSpace();
    void measureFullGrab();
    void stopAll();

    // Triggers a capture and waits until its overlay shows the frozen marker; redoes the
    // run when the marker had not moved on between the grab and the map.
    bool openOverlay(Trigger trigger, Opened *opened);
    bool openOverlayOnce(Trigger trigger, Opened *opened, bool *ambiguous);
    void closeOverlay(const Opened &opened);
    // One trial capture: does this trigger open an overlay at all in this build?
    bool works(Trigger trigger);

    std::string tesselLogPath() const;
    static const char *name(Trigger trigger);

    Options o;
    std::unique_ptr<XSession> x;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<ResultFile> results;
    std::unique_ptr<LogWatch> tesselLog;
    pid_t tessel = -1;
    pid_t flameshotDaemon = -1;
    int ambiguousRuns = 0;
    bool tesselOverlayWorks = false;
};
