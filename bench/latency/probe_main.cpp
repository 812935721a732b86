// SPDX-License-Identifier: GPL-3.0-or-later
// latency-probe: measures the capture latencies of Tessel and of a peer on the running X
// server, or summarises the samples of earlier runs. bench/latency/run-latency.sh drives it.
#include "LatencyRun.h"
#include "Results.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: latency-probe measure --config NAME --out FILE.tsv --work DIR --tessel PATH\n"
               "                             --trivial PATH --qt-tools PATH [--scene FILE.bgrx] [--runs N]\n"
               "                             [--no-peer] [--only start,overlay,space,full]\n"
               "       latency-probe report FILE.tsv...\n",
               stderr);
    // Exit status 2 marks a bad command line; a measurement that was started and failed exits with
    // 1.
    return 2;
}

int measure(int argc, char **argv)
{
    LatencyRun::Options o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the argument it returns, so the loop does not take that argument for an
        // option. After the last argument it gives an empty string, which the check below refuses
        // for the required names and paths.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--config")
            o.config = value();
        else if (arg == "--out")
            o.out = value();
        else if (arg == "--work")
            o.work = value();
        else if (arg == "--tessel")
            o.tessel = value();
        else if (arg == "--trivial")
            o.trivial = value();
        else if (arg == "--qt-tools")
            o.qtTools = value();
        else if (arg == "--scene")
            o.scene = value();
        else if (arg == "--runs")
            o.runs = std::stoi(value());
        else if (arg == "--no-peer")
            o.peer = false;
        else if (arg == "--only") {
            const std::string only = value();
            // Sets all four figures, on or off, by looking for each word in the list: `start,full`
            // makes coldStart and full true, and overlay and space false.
            o.coldStart = only.find("start") != std::string::npos;
            o.overlay = only.find("overlay") != std::string::npos;
            o.space = only.find("space") != std::string::npos;
            o.full = only.find("full") != std::string::npos;
        } else
            return usage();
    }
    // A missing scene is accepted. The rest is checked before LatencyRun is built, so an
    // incomplete command line measures nothing.
    if (o.config.empty() || o.out.empty() || o.work.empty() || o.tessel.empty() || o.trivial.empty() ||
        o.qtTools.empty() || o.runs < 1)
        return usage();
    LatencyRun run(o);
    std::string error;
    if (!run.run(&error)) {
        std::fprintf(stderr, "latency-probe: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "measure") == 0)
        return measure(argc, argv);
    // Needs at least one file after the word, hence 3, while `measure` passes with 2 because
    // measure() checks its own options. One readSamples call takes all the files, so they end up
    // in a single report.
    if (argc >= 3 && std::strcmp(argv[1], "report") == 0) {
        const std::vector<std::string> files(argv + 2, argv + argc);
        std::fputs(reportMarkdown(readSamples(files)).c_str(), stdout);
        return 0;
    }
    return usage();
}
