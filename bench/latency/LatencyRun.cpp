// SPDX-License-Identifier: GPL-3.0-or-later
#include "LatencyRun.h"

#include "Process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace {

// Keysyms of the keys the probe presses.
constexpr uint32_t keyControl = 0xffe3;
constexpr uint32_t keyShift = 0xffe1;
constexpr uint32_t keySuper = 0xffeb;
constexpr uint32_t key2 = 0x32;
constexpr uint32_t keyEscape = 0xff1b;
constexpr uint32_t keySpace = 0x20;

// Log fragments the waits look for. They have to match the program's log text, or the waits run
// into their deadlines.
constexpr const char *readyLine = "ready, screen recording granted=";
constexpr const char *overlayLine = "overlay on screen after ";

// A relative XDG_STATE_HOME is ignored, as if it were unset.
std::string stateHome()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return state;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/.local/state";
}

void makeFolder(const std::string &path)
{
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    // The loop ends at the last slash, so the last folder is made here. Results of mkdir are
    // ignored, since a folder that already exists fails too.
    mkdir(path.c_str(), 0755);
}

// A file that cannot be opened gives an empty vector, which pngSize() then rejects as too short.
std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One line of progress on stderr, prefixed with the configuration.
template <class... Args> void note(const std::string &config, const char *format, Args... args)
{
    std::fprintf(stderr, "[%s] ", config.c_str());
    // Without arguments the text is written as it is, so a percent sign in it is not read as a
    // conversion.
    if constexpr (sizeof...(args) == 0)
        std::fputs(format, stderr);
    else
        std::fprintf(stderr, format, args...);
    std::fputc('\n', stderr);
}

} // namespace

LatencyRun::LatencyRun(Options options) : o(std::move(options)) {}

// Covers the early returns of run(), which leave before its own stopAll(). After a full run this
// finds both pids at -1 and does nothing.
LatencyRun::~LatencyRun()
{
    stopAll();
}

// The result is also part of the metric names, as in "overlay.signal.mapped", so changing a string
// renames its results.
const char *LatencyRun::name(Trigger trigger)
{
    switch (trigger) {
    case Trigger::signal:
        return "signal";
    case Trigger::command:
        return "command";
    case Trigger::hotkey:
        return "hotkey";
    case Trigger::flameshot:
        return "flameshot";
    }
    return "?";
}

std::string LatencyRun::tesselLogPath() const
{
    return stateHome() + "/Tessel/Tessel.log";
}

// The X session, the bus and the log watch are set up before the measurements that use them. Cold
// start comes before the resident is launched, because tessel is single-instance and a running one
// would get in the way of the fresh starts.
bool LatencyRun::run(std::string *error)
{
    makeFolder(o.work);
    makeFolder(stateHome() + "/Tessel");
    results = std::make_unique<ResultFile>(o.out);
    x = XSession::open(error);
    if (!x)
        return false;
    bus = std::make_unique<SessionBus>();
    if (!bus->connected()) {
        *error = "no session bus";
        return false;
    }
    std::vector<uint8_t> scene = o.scene.empty() ? std::vector<uint8_t>() : readFile(o.scene);
    if (!x->showScene(scene)) {
        *error = "our own full-screen window did not appear";
        return false;
    }
    tesselLog = std::make_unique<LogWatch>(tesselLogPath());

    if (o.coldStart)
        measureColdStart();
    if (o.overlay || o.space || o.full) {
        if (!startResident(error))
            return false;
        if (o.overlay)
            measureOverlays();
        if (o.space)
            measureSpace();
        if (o.full)
            measureFullGrab();
    }
    // How often openOverlay() threw a run away because the marker left its timing in doubt.
    results->add(o.config, "runs.redone", 0, ambiguousRuns);
    stopAll();
    return true;
}

void LatencyRun::measureColdStart()
{
    note(o.config, "cold start, tessel and the trivial Qt program by turns");
    const std::string trivialLog = o.work + "/trivial.log";
    LogWatch trivial(trivialLog);
    for (int i = 0; i < o.runs; ++i) {
        // Skips what earlier starts logged; otherwise an old ready line could end the wait at
        // once.
        tesselLog->skipToEnd();
        TimePoint ready;
        // Taken before the spawn, so creating the process counts towards the start time.
        const TimePoint t0 = Clock::now();
        const pid_t pid = Process::spawn({o.tessel}, {}, o.work + "/tessel-start.out");
        const bool seen = !tesselLog->waitForLine(readyLine, deadlineIn(10000), &ready).empty();
        if (seen)
            results->add(o.config, "start.tessel", i, msSince(t0, ready));
        else
            note(o.config, "tessel wrote no ready line within 10 s");
        Process::stop(pid);
        // The single-instance name goes with the process's bus connection.
        bus->waitForNameGone("org.merrow.tessel", deadlineIn(2000));

        trivial.skipToEnd();
        const TimePoint t1 = Clock::now();
        const pid_t tp = Process::spawn({o.trivial, trivialLog}, {}, o.work + "/trivial.out");
        if (!trivial.waitForLine("painted", deadlineIn(10000), &ready).empty())
            results->add(o.config, "start.trivial", i, msSince(t1, ready));
        // The exit is timed from the same t1 as the painting, so this figure includes the paint
        // time.
        if (Process::waitExit(tp, deadlineIn(10000)))
            results->add(o.config, "start.trivial.exit", i, msSince(t1));
        else
            Process::stop(tp);
        sleepMs(50);
    }
}

// Fails only when tessel writes no ready line. A missing peer or an overlay that does not open
// just switches off the measurements that need it.
bool LatencyRun::startResident(std::string *error)
{
    if (o.peer) {
        flameshotDaemon = Process::spawn({"flameshot"}, {}, o.work + "/flameshot-daemon.out");
        if (!bus->waitForName("org.flameshot.Flameshot", deadlineIn(10000))) {
            note(o.config, "the Flameshot daemon did not come up; measuring without the peer");
            Process::stop(flameshotDaemon);
            flameshotDaemon = -1;
            // The later loops look at this flag, so clearing it drops the peer from both the
            // overlay and the full-grab comparison.
            o.peer = false;
        }
    }
    tesselLog->skipToEnd();
    tessel = Process::spawn({o.tessel}, {}, o.work + "/tessel.out");
    if (tesselLog->waitForLine(readyLine, deadlineIn(10000)).empty()) {
        *error = "tessel did not start (see " + o.work + "/tessel.out)";
        return false;
    }
    // Let the launch sequence's deferred steps and the grab warm-up finish.
    sleepMs(1500);
    results->add(o.config, "rss.tessel.idle", 0, Process::statusMiB(tessel, "VmRSS"));
    // One trial through the signal decides for the signal and command triggers, the hotkey's own
    // trial and the whole Space measurement. The full grab runs either way.
    tesselOverlayWorks = works(Trigger::signal);
    if (!tesselOverlayWorks)
        note(o.config, "the capture signal opened no overlay in this build: measuring the rest");
    return true;
}

namespace {

// The marker's colour for one step of its count: full red, the count in green and blue, so
// no step repeats within a run and no peer's shade of it equals one.
uint32_t markerColour(int step)
{
    // Sixteen bits are enough: at 0.3 ms or more per step and 5 s at most, the count stays below
    // about 17,000. Step 300 is 0x12c and gives 0xff012c.
    return 0xff0000u | uint32_t(step & 0xffff);
}

} // namespace

// Opens one overlay and works out when it was mapped and when its picture was complete. False
// means no overlay was seen. True with `ambiguous` set means one is open but its times are not
// filled in; either way a true result leaves the caller to close it.
bool LatencyRun::openOverlayOnce(Trigger trigger, Opened *opened, bool *ambiguous)
{
    *ambiguous = false;
    x->movePointer(x->width() * 7 / 10, x->height() * 7 / 10);
    // Forgets windows mapped earlier, so that the loop below does not take one of them for this
    // overlay.
    x->clearMapLog();
    int step = 0;
    x->paintMarker(markerColour(step));
    if (!x->waitUntil(deadlineIn(2000), [&] { return x->markerPixel() == markerColour(step); })) {
        note(o.config, "the live screen does not show our marker; is an overlay still up?");
        return false;
    }
    tesselLog->skipToEnd();

    // The modifiers go down before the clock starts, so only the final key press is timed.
    if (trigger == Trigger::hotkey) {
        x->pressKey(keyControl);
        x->pressKey(keyShift);
        x->pressKey(keySuper);
    }
    const TimePoint t0 = Clock::now();
    switch (trigger) {
    case Trigger::signal:
        bus->sendSignal("/org/merrow/tessel", "org.merrow.tessel", "capture");
        break;
    case Trigger::command:
        opened->spawned = Process::spawn({o.tessel, "--capture"}, {}, o.work + "/tessel-capture.out");
        break;
    case Trigger::hotkey:
        x->pressKey(key2);
        break;
    case Trigger::flameshot:
        opened->spawned = Process::spawn({"flameshot", "gui"}, {}, o.work + "/flameshot-gui.out");
        break;
    }
    // Until the overlay maps, the marker counts on: the grab freezes one step of it, and
    // only the frozen image can show that step once later ones have been painted.
    TimePoint mappedAt;
    const TimePoint giveUp = t0 + std::chrono::seconds(5);
    while (!(opened->window = x->fullScreenMapped(&mappedAt)) && Clock::now() < giveUp) {
        x->paintMarker(markerColour(++step));
        // The condition never holds, so this waits out the full 0.3 ms, but through the session,
        // which goes on handling X events meanwhile.
        x->waitUntil(deadlineIn(0.3), [&] { return false; });
    }
    // Released before the failure check below, so a hotkey that opened nothing does not leave
    // modifiers held down for later runs.
    if (trigger == Trigger::hotkey) {
        x->keyUp(key2);
        x->keyUp(keySuper);
        x->keyUp(keyShift);
        x->keyUp(keyControl);
    }
    if (!opened->window) {
        note(o.config, "no overlay was mapped within 5 s (%s)", name(trigger));
        if (opened->spawned > 0)
            Process::stop(opened->spawned);
        return false;
    }

    // The marker as the screen shows it from the map on, until it has held still a while.
    struct Seen {
        TimePoint at;
        uint32_t value;
    };
    // Only changes of colour are appended, so the last entry's time is when the marker took its
    // final value.
    std::vector<Seen> seen = {{Clock::now(), x->markerPixel()}};
    const TimePoint pollEnd = mappedAt + std::chrono::seconds(4);
    // Ends once the colour has held for 300 ms, or 4 s after the map if it keeps changing.
    while (msSince(seen.back().at) < 300 && Clock::now() < pollEnd) {
        sleepMs(0.25);
        const uint32_t value = x->markerPixel();
        if (value != seen.back().value)
            seen.push_back({Clock::now(), value});
    }
    const uint32_t frozen = seen.back().value;
    // A step this late may also be what the live screen showed when the map took effect.
    const bool ourStep = (frozen & 0xff0000u) == 0xff0000u && int(frozen & 0xffff) <= step;
    // The frozen step must lie at least two behind the last one painted. With step = 40, a frozen
    // 38 is accepted (38 + 2 is not above 40), while 39 is ambiguous. A colour that is not one of
    // our steps, such as a dimmed shade, passes as the overlay's own.
    if (ourStep && int(frozen & 0xffff) + 2 > step) {
        *ambiguous = true;
        return true;
    }
    opened->mappedMs = msSince(t0, mappedAt);
    opened->paintedMs = msSince(t0, seen.back().at);
    // The first poll after the map stands for the map itself: a background the server
    // paints on map is there before we can look.
    if (seen.size() == 1)
        opened->paintedMs = opened->mappedMs;
    // Tessel's overlays are charged to the resident, even when a separate `--capture` process
    // asked for them. For the peer, the window names its process, with the spawned one as the
    // fallback.
    opened->pid = trigger == Trigger::flameshot ? pid_t(x->windowPid(opened->window)) : tessel;
    if (opened->pid <= 0)
        opened->pid = opened->spawned;
    return true;
}

// Retries only ambiguous openings, three attempts in all, and closes each of them first. An
// overlay that did not open ends it at once. After false, the caller has nothing to close.
bool LatencyRun::openOverlay(Trigger trigger, Opened *opened)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        *opened = Opened();
        bool ambiguous = false;
        if (!openOverlayOnce(trigger, opened, &ambiguous))
            return false;
        if (!ambiguous)
            return true;
        ++ambiguousRuns;
        note(o.config, "%s: the marker had not moved on between grab and map; once more", name(trigger));
        closeOverlay(*opened);
    }
    return false;
}

// Sends Escape up to three times, waiting 2 s for the window after each. A helper process spawned
// for the trigger then gets 5 s to exit by itself before it is stopped; the resident is not in
// `spawned` and keeps running.
void LatencyRun::closeOverlay(const Opened &opened)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        x->tapKey(keyEscape);
        if (x->waitForGone(opened.window, deadlineIn(2000)))
            break;
    }
    if (opened.spawned > 0 && !Process::waitExit(opened.spawned, deadlineIn(5000)))
        Process::stop(opened.spawned);
    // Give the closed overlay's deferred clean-up its turn before the next run.
    sleepMs(250);
}

// An ambiguous opening counts as working, since only its timing is in doubt and not that an
// overlay appeared.
bool LatencyRun::works(Trigger trigger)
{
    Opened opened;
    bool ambiguous = false;
    if (!openOverlayOnce(trigger, &opened, &ambiguous))
        return false;
    closeOverlay(opened);
    return true;
}

void LatencyRun::measureOverlays()
{
    note(o.config, "trigger → overlay painted, ours and the peer's by turns");
    std::vector<Trigger> triggers;
    if (tesselOverlayWorks) {
        triggers = {Trigger::signal, Trigger::command};
        if (works(Trigger::hotkey))
            triggers.push_back(Trigger::hotkey);
        else
            note(o.config, "the hotkey opened no overlay: measuring without it");
    }
    if (o.peer)
        triggers.push_back(Trigger::flameshot);

    for (int i = 0; i < o.runs; ++i) {
        for (Trigger trigger : triggers) {
            Opened opened;
            // A failed opening leaves a gap at this run's index; the other triggers still get
            // their turn.
            if (!openOverlay(trigger, &opened))
                continue;
            const std::string prefix = std::string("overlay.") + name(trigger);
            results->add(o.config, prefix + ".mapped", i, opened.mappedMs);
            results->add(o.config, prefix + ".painted", i, opened.paintedMs);
            // Memory once the overlay has settled.
            sleepMs(150);
            if (trigger == Trigger::flameshot) {
                const double overlay = Process::statusMiB(opened.pid, "VmRSS");
                const double daemon = Process::statusMiB(flameshotDaemon, "VmRSS");
                results->add(o.config, "rss.flameshot.overlay", i, overlay);
                results->add(o.config, "rss.flameshot.daemon", i, daemon);
                // When the daemon itself owns the overlay window, both readings are of one process
                // and their sum would count it twice.
                if (opened.pid != flameshotDaemon)
                    results->add(o.config, "rss.flameshot.total", i, overlay + daemon);
            } else {
                if (trigger == Trigger::signal)
                    results->add(o.config, "rss.tessel.overlay", i, Process::statusMiB(tessel, "VmRSS"));
                // The log was skipped to its end just before the trigger, so a line found here
                // belongs to this overlay.
                const std::string line = tesselLog->waitForLine(overlayLine, deadlineIn(1000));
                // The figure follows the fixed text directly: "overlay on screen after 42.5 ms"
                // gives 42.5, as atof stops at the first character that is not part of the number.
                // A timeout gives an empty line and so no result.
                const size_t at = line.find(overlayLine);
                if (at != std::string::npos)
                    results->add(o.config, prefix + ".internal", i,
                                 std::atof(line.c_str() + at + std::char_traits<char>::length(overlayLine)));
            }
            closeOverlay(opened);
        }
    }
}

// Each run opens an overlay, drags out a selection, presses Space and times three things from that
// key press: the new clipboard owner, the PNG read in full and the window gone. The PNG received
// then becomes the input for Qt's own save.
void LatencyRun::measureSpace()
{
    if (!tesselOverlayWorks)
        return;
    note(o.config, "Space → clipboard readable, with Qt's PNG save of the same selection by turns");
    ClipboardReader clipboard(*x);
    const int w = x->width();
    const int h = x->height();
    for (int i = 0; i < o.runs; ++i) {
        Opened opened;
        if (!openOverlay(Trigger::signal, &opened))
            continue;
        // A twentieth of the screen stays free on each side: at 1440x900 the drag goes from (72,
        // 45) to (1368, 855).
        x->drag(w / 20, h / 20, w - w / 20, h - h / 20);
        // The canvas and its toolbar open on the release.
        sleepMs(400);
        // Reset after the selection is made, so the VmHWM read below reflects the export and not
        // the opening of the overlay.
        Process::resetPeak(tessel);
        // Has to come before the key press: without owning the selection we would get no
        // SelectionClear when tessel claims it.
        if (!clipboard.takeOwnership()) {
            note(o.config, "could not take the clipboard");
            closeOverlay(opened);
            continue;
        }
        const TimePoint t0 = Clock::now();
        x->tapKey(keySpace);
        TimePoint owned;
        if (!clipboard.waitForNewOwner(t0 + std::chrono::seconds(10), &owned)) {
            note(o.config, "Space put nothing on the clipboard within 10 s");
            closeOverlay(opened);
            continue;
        }
        std::string error;
        // The deadline counts from the key press, so the wait for the new owner uses up part of
        // these 20 s.
        const std::vector<uint8_t> png = clipboard.read("image/png", t0 + std::chrono::seconds(20), &error);
        const TimePoint readAt = Clock::now();
        int pw = 0, ph = 0;
        if (!pngSize(png, &pw, &ph)) {
            note(o.config, "the clipboard gave no PNG: %s", error.c_str());
            closeOverlay(opened);
            continue;
        }
        TimePoint closedAt;
        const bool closed = x->waitForGone(opened.window, deadlineIn(5000), &closedAt);
        results->add(o.config, "space.owner", i, msSince(t0, owned));
        results->add(o.config, "space.clipboard", i, msSince(t0, readAt));
        if (closed)
            results->add(o.config, "space.closed", i, msSince(t0, closedAt));
        results->add(o.config, "space.png.kib", i, double(png.size()) / 1024.0);
        results->add(o.config, "hwm.tessel.export", i, Process::statusMiB(tessel, "VmHWM"));
        if (i == 0)
            note(o.config, "selection PNG %dx%d, %zu bytes", pw, ph, png.size());
        // Space should already have closed the overlay; Escape is sent only when the window is
        // still there.
        if (!closed)
            closeOverlay(opened);

        // Qt's own PNG writer on the same pixels, in a process of its own, this very run.
        const std::string pngPath = o.work + "/selection.png";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the saver opens it.
        std::ofstream(pngPath, std::ios::binary)
            .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
        const std::string timing = o.work + "/qtsave.out";
        // Removed first, so that figures from the previous run cannot be read as this run's.
        std::remove(timing.c_str());
        const pid_t saver = Process::spawn({o.qtTools, "pngsave", pngPath, o.work + "/qtsave.png", "3"},
                                           {{"QT_QPA_PLATFORM", "offscreen"}}, timing);
        if (Process::waitExit(saver, deadlineIn(60000))) {
            std::ifstream in(timing);
            double ms = 0;
            std::vector<double> times;
            // Takes numbers up to the first text that is not one; their median becomes this run's
            // single value.
            while (in >> ms)
                times.push_back(ms);
            if (!times.empty())
                results->add(o.config, "png.qtsave", i, spreadOf(times).median);
        } else {
            Process::stop(saver);
        }
        sleepMs(250);
    }
}

void LatencyRun::measureFullGrab()
{
    note(o.config, "the whole desktop as a PNG on standard output, ours and the peer's by turns");
    struct Side {
        const char *metric;
        std::vector<std::string> argv;
    };
    std::vector<Side> sides{{"full.tessel", {o.tessel, "--capture", "--mode", "desktop", "--no-edit", "--output", "-"}}};
    if (o.peer)
        sides.push_back({"full.flameshot", {"flameshot", "full", "--raw"}});
    for (int i = 0; i < o.runs; ++i) {
        for (const Side &side : sides) {
            const std::string png = o.work + "/full.png";
            // Without this, a grab that wrote nothing could pass on the picture left by the one
            // before.
            std::remove(png.c_str());
            const TimePoint t0 = Clock::now();
            // Standard error goes to a file of its own, so messages cannot end up inside the PNG.
            const pid_t pid = Process::spawn(side.argv, {}, png, o.work + "/full.err");
            int status = 0;
            if (pid < 0 || !Process::waitExit(pid, deadlineIn(20000), &status)) {
                if (pid > 0)
                    Process::stop(pid);
                note(o.config, "%s gave no picture within 20 s", side.argv[0].c_str());
                continue;
            }
            // Taken before the file is read and checked, so the check does not count towards the
            // time.
            const double ms = msSince(t0);
            int pw = 0, ph = 0;
            // A non-zero status skips the header check, and the note then shows 0x0. The size must
            // equal the screen's, so a grab of part of the desktop is not counted.
            if (status != 0 || !pngSize(readFile(png), &pw, &ph) || pw != x->width() || ph != x->height()) {
                note(o.config, "%s: no PNG of the screen's size on standard output (status %d, %dx%d)", side.metric,
                     status, pw, ph);
                continue;
            }
            results->add(o.config, side.metric, i, ms);
            sleepMs(100);
        }
    }
}

// Setting the pids to -1 makes a second call harmless, and run() and the destructor may both get
// here.
void LatencyRun::stopAll()
{
    if (tessel > 0)
        Process::stop(tessel);
    tessel = -1;
    if (flameshotDaemon > 0)
        Process::stop(flameshotDaemon);
    flameshotDaemon = -1;
}
