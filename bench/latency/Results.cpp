// SPDX-License-Identifier: GPL-3.0-or-later
#include "Results.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

// Stores measurements as tab-separated lines, reads them back and turns them into Markdown tables.
// The report groups samples by configuration and metric, and pairs the two sides of a ratio by run
// number. Two static tables steer it: one names the metrics to compare and their targets, the
// other gives metrics a label, a unit and a place in the output. Metric names are the only link
// between recorded samples and these tables, so a rename must be made on both sides.
ResultFile::ResultFile(const std::string &path)
{
    // Append mode keeps the samples of earlier runs. When opening fails, `file` stays null and
    // add() does nothing.
    file = std::fopen(path.c_str(), "a");
    if (!file)
        std::perror(("latency-probe: " + path).c_str());
}

ResultFile::~ResultFile()
{
    if (file)
        std::fclose(file);
}

// `config` and `metric` must hold no tab or newline, because readSamples() splits on them. The
// value is kept to three decimals.
void ResultFile::add(const std::string &config, const std::string &metric, int run, double value)
{
    if (!file)
        return;
    std::fprintf(file, "%s\t%s\t%d\t%.3f\n", config.c_str(), metric.c_str(), run, value);
    // Without this the line would sit in the stdio buffer and be lost if the process were killed.
    std::fflush(file);
}

namespace {

// Interpolates linearly between the two nearest ranks. `sorted` must be ascending and not empty,
// since size() - 1 would wrap around. For {10, 20, 30, 40} and q = 0.25, `at` is 0.75, so the
// result lies between 10 and 20 at 17.5.
double quantile(const std::vector<double> &sorted, double q)
{
    const double at = q * double(sorted.size() - 1);
    const size_t lo = size_t(std::floor(at));
    // At q = 1, `lo` is already the last element; the min keeps `hi` inside the vector.
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

// One line of the ratio table. Ours is the numerator, so smaller is better.
struct RatioRow {
    const char *label;
    const char *ours;
    const char *base;
    double target;                // ours ÷ base must not exceed this; 0 when no target applies
    const char *onlyConfigPrefix; // the target holds for these configurations only; null: all
};

// What is compared with what. Runs of both sides alternate, so run i of one pairs with run i
// of the other and each ratio is taken over one pair.
const RatioRow ratioRows[] = {
    {"trigger → overlay painted, D-Bus signal vs `flameshot gui`", "overlay.signal.painted",
     "overlay.flameshot.painted", 0.25, nullptr},
    {"trigger → overlay painted, `tessel --capture` vs `flameshot gui`", "overlay.command.painted",
     "overlay.flameshot.painted", 0.25, nullptr},
    {"trigger → overlay painted, hotkey press vs `flameshot gui`", "overlay.hotkey.painted",
     "overlay.flameshot.painted", 0.25, nullptr},
    {"resident memory, overlay open vs Flameshot's overlay process", "rss.tessel.overlay",
     "rss.flameshot.overlay", 0.7, nullptr},
    {"resident memory, overlay open vs Flameshot's overlay process + daemon", "rss.tessel.overlay",
     "rss.flameshot.total", 0, nullptr},
    {"Space → clipboard readable vs QImage::save(…, \"PNG\") of the same selection", "space.clipboard",
     "png.qtsave", 0.3, "3840x2160"},
    {"cold start → ready vs trivial Qt Widgets program", "start.tessel", "start.trivial", 1.2, nullptr},
    // bench/latency/memory-cycles.sh
    {"idle resident after start vs Flameshot's idle daemon", "rss.tessel.fresh", "rss.flameshot.idle", 1.0, nullptr},
    {"idle resident after 10 capture+Space vs before them", "rss.tessel.cycles10", "rss.tessel.fresh", 1.1, nullptr},
    {"idle resident after 10 capture+Space vs after the first", "rss.tessel.cycles10", "rss.tessel.first", 0, nullptr},
    {"idle anonymous after 10 capture+Space vs before them", "rss.tessel.anon.cycles10", "rss.tessel.anon.fresh", 0,
     nullptr},
    {"idle resident after the annotated capture+Space cycles vs before them", "rss.tessel.marks", "rss.tessel.fresh",
     1.1, nullptr},
    {"idle resident, later after the annotated cycles, vs before them", "rss.tessel.marks.late", "rss.tessel.fresh",
     1.1, nullptr},
    {"desktop PNG on stdout, `tessel --capture --mode desktop --no-edit --output -` vs `flameshot full --raw`",
     "full.tessel", "full.flameshot", 0.3, "3840x2160"},
};

// Label and unit of a metric. One without an entry is still reported, under its raw name and with
// an empty unit.
struct MetricDoc {
    const char *metric;
    const char *what;
    const char *unit;
};

// The order of these entries is the order of the rows in the report.
const MetricDoc metricDocs[] = {
    {"overlay.signal.mapped", "D-Bus signal → overlay mapped", "ms"},
    {"overlay.signal.painted", "D-Bus signal → overlay painted", "ms"},
    {"overlay.signal.internal", "logged \"overlay on screen after N ms\" (signal runs)", "ms"},
    {"overlay.command.mapped", "`tessel --capture` → overlay mapped", "ms"},
    {"overlay.command.painted", "`tessel --capture` → overlay painted", "ms"},
    {"overlay.hotkey.mapped", "hotkey press → overlay mapped", "ms"},
    {"overlay.hotkey.painted", "hotkey press → overlay painted", "ms"},
    {"overlay.flameshot.mapped", "`flameshot gui` → Flameshot overlay mapped", "ms"},
    {"overlay.flameshot.painted", "`flameshot gui` → Flameshot overlay painted", "ms"},
    {"rss.tessel.overlay", "Tessel resident, overlay open", "MiB"},
    {"rss.tessel.idle", "Tessel resident, idle in the tray", "MiB"},
    {"rss.flameshot.overlay", "Flameshot overlay process resident", "MiB"},
    {"rss.flameshot.daemon", "Flameshot daemon resident", "MiB"},
    {"rss.flameshot.total", "Flameshot overlay process + daemon", "MiB"},
    {"rss.tessel.fresh", "Tessel resident, idle 2 s after start (memory-cycles.sh)", "MiB"},
    {"rss.tessel.first", "Tessel resident, idle after the first capture+Space", "MiB"},
    {"rss.tessel.anon.fresh", "Tessel private anonymous, idle after start", "MiB"},
    {"rss.tessel.anon.cycles10", "Tessel private anonymous, idle after 10 capture+Space", "MiB"},
    {"rss.tessel.cycles10", "Tessel resident, idle after 10 capture+Space", "MiB"},
    {"rss.tessel.marks", "Tessel resident, idle after the capture+10 arrows+Space cycles", "MiB"},
    {"rss.tessel.marks.late", "the same, later", "MiB"},
    {"rss.tessel.clipboard", "PNG offered on the clipboard then", "MiB"},
    {"rss.flameshot.idle", "Flameshot daemon resident, idle after start", "MiB"},
    {"space.owner", "Space → Tessel owns the clipboard", "ms"},
    {"space.clipboard", "Space → image/png read whole by another client", "ms"},
    {"space.closed", "Space → overlay unmapped", "ms"},
    {"space.png.kib", "PNG on the clipboard", "KiB"},
    {"hwm.tessel.export", "Tessel peak resident during the export (VmHWM)", "MiB"},
    {"png.qtsave", "QImage::save(…, \"PNG\") of the same selection", "ms"},
    {"start.tessel", "process start → \"ready, screen recording granted=\"", "ms"},
    {"start.trivial", "trivial Qt Widgets program: start → first paint", "ms"},
    {"start.trivial.exit", "trivial Qt Widgets program: start → exit", "ms"},
    {"full.tessel", "`tessel --capture --mode desktop --no-edit --output -` → exit, PNG read", "ms"},
    {"full.flameshot", "`flameshot full --raw` → exit, PNG read", "ms"},
    {"runs.redone", "runs redone: the marker had not moved on between grab and map", "runs"},
};

std::string fmt(double v, int decimals = 1)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// The values 10, 20, 30 and 40 come out as "25.0 (10.0–40.0; IQR 17.5–32.5)".
std::string describe(const Spread &s, int decimals = 1)
{
    return fmt(s.median, decimals) + " (" + fmt(s.min, decimals) + "–" + fmt(s.max, decimals) + "; IQR " +
           fmt(s.q1, decimals) + "–" + fmt(s.q3, decimals) + ")";
}

} // namespace

// Takes its argument by value because it sorts it. Empty input returns early with a count of 0 and
// zero figures, which keeps quantile() from seeing an empty vector.
Spread spreadOf(std::vector<double> values)
{
    Spread s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.max = values.back();
    s.median = quantile(values, 0.5);
    s.q1 = quantile(values, 0.25);
    s.q3 = quantile(values, 0.75);
    return s;
}

// Samples keep the order of the files and of their lines. reportMarkdown() relies on that when a
// run occurs twice. A file that cannot be opened adds nothing.
std::vector<Sample> readSamples(const std::vector<std::string> &paths)
{
    std::vector<Sample> samples;
    for (const std::string &path : paths) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Sample s;
            std::string run, value;
            // A line with fewer than four fields is skipped. The last getline has no tab as
            // delimiter, so the value is the whole rest of the line.
            if (std::getline(fields, s.config, '\t') && std::getline(fields, s.metric, '\t') &&
                std::getline(fields, run, '\t') && std::getline(fields, value)) {
                // Both fields must start with a number, as stoi and stod throw otherwise.
                s.run = std::stoi(run);
                s.value = std::stod(value);
                samples.push_back(s);
            }
        }
    }
    return samples;
}

std::string reportMarkdown(const std::vector<Sample> &samples)
{
    // Collected in order of first appearance, which sets the order of the sections.
    std::vector<std::string> configs;
    for (const Sample &s : samples)
        if (std::find(configs.begin(), configs.end(), s.config) == configs.end())
            configs.push_back(s.config);

    std::ostringstream out;
    for (const std::string &config : configs) {
        // Keyed by run number, so when a run was recorded more than once in this configuration,
        // the last value read replaces the earlier ones.
        std::map<std::string, std::map<int, double>> byMetric;
        for (const Sample &s : samples)
            if (s.config == config)
                byMetric[s.metric][s.run] = s.value;

        out << "### " << config << "\n\n";
        out << "| ratio (median of paired ratios) | ours | baseline | ratio | target "
               "|\n|---|---|---|---|---|\n";
        for (const RatioRow &row : ratioRows) {
            // Checked with count() first: operator[] would insert an empty metric, and the last
            // loop of this section would print it with n = 0.
            if (!byMetric.count(row.ours) || !byMetric.count(row.base))
                continue;
            const auto &ours = byMetric[row.ours];
            const auto &base = byMetric[row.base];
            // The two median columns use all runs of their own side, the ratio only runs found on
            // both. The printed ratio is thus not the quotient of the printed medians: ours {10,
            // 30} against base {100, 50} gives 0.1 and 0.6, so 0.350, while the medians are 20 and
            // 75.
            std::vector<double> ratios, oursValues, baseValues;
            for (const auto &[run, v] : ours)
                oursValues.push_back(v);
            for (const auto &[run, v] : base)
                baseValues.push_back(v);
            // A run without a partner, or with a baseline of 0 or less, yields no ratio; this also
            // rules out a division by zero.
            for (const auto &[run, v] : ours)
                if (base.count(run) && base.at(run) > 0)
                    ratios.push_back(v / base.at(run));
            const Spread r = spreadOf(ratios);
            std::string target = "–";
            // rfind with position 0 tests for a prefix: "3840x2160" matches any configuration that
            // starts with it. Elsewhere the row still appears, with a dash as its target.
            const bool applies =
                row.target > 0 && (!row.onlyConfigPrefix || config.rfind(row.onlyConfigPrefix, 0) == 0);
            // The unrounded median is compared, and one exactly on the target counts as met. A
            // ratio of 0.2504 prints as 0.250 and still misses 0.25.
            if (applies)
                target = "≤ " + fmt(row.target, 2) + (r.median <= row.target ? " met" : " **missed**");
            out << "| " << row.label << " | " << fmt(spreadOf(oursValues).median) << " | "
                << fmt(spreadOf(baseValues).median) << " | " << fmt(r.median, 3) << " (" << fmt(r.min, 3)
                << "–" << fmt(r.max, 3) << ") | " << target << " |\n";
        }
        out << "\n| figure | unit | n | median (min–max; IQR) |\n|---|---|---|---|\n";
        // Remembers what the labelled rows have covered, so that the loop after them prints only
        // the rest.
        std::set<std::string> shown;
        for (const MetricDoc &doc : metricDocs) {
            if (!byMetric.count(doc.metric))
                continue;
            std::vector<double> values;
            for (const auto &[run, v] : byMetric[doc.metric])
                values.push_back(v);
            const Spread s = spreadOf(values);
            out << "| " << doc.what << " | " << doc.unit << " | " << s.count << " | " << describe(s)
                << " |\n";
            shown.insert(doc.metric);
        }
        // Metrics without a label follow in name order, so a newly added one shows up before it
        // has an entry in metricDocs.
        for (const auto &[metric, runs] : byMetric) {
            if (shown.count(metric))
                continue;
            std::vector<double> values;
            for (const auto &[run, v] : runs)
                values.push_back(v);
            const Spread s = spreadOf(values);
            out << "| " << metric << " | | " << s.count << " | " << describe(s) << " |\n";
        }
        out << "\n";
    }
    return out.str();
}
