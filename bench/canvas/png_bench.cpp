// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer against Qt's default PNG save of the same pixels, on the three kinds of
// capture (a desktop screenshot, a photo, a screenshot with a photo in it) at 1440x900 and
// 3840x2160, then on captures of real programs (bench/canvas/samples: a terminal, a text
// editor, a settings window, a photograph in a viewer). Each round times both writers back to
// back, so the ratios hold while the load on the machine changes; the tables show medians of
// the rounds.
//   png_bench [ROUNDS]                 all the CPUs the process may use
//   taskset -c 0,1 png_bench           two CPUs: the writer sizes its bands by them
#include "SampleImages.h"
#include "export/PngEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QByteArray qtPng(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

struct Row {
    double qtMs = 0, ourMs = 0, time = 0;
    qsizetype qtBytes = 0, ourBytes = 0;
    bool exact = false;
    double size() const { return double(ourBytes) / double(qtBytes); }
};

Row measure(const QImage &img, int rounds)
{
    std::vector<double> qt, ours, timeRatio;
    Row row;
    QByteArray last;
    for (int r = 0; r < rounds; ++r) {
        Clock::time_point t0 = Clock::now();
        row.qtBytes = qtPng(img).size();
        const double q = msSince(t0);
        t0 = Clock::now();
        last = *PngEncoder::encode(img);
        const double o = msSince(t0);
        row.ourBytes = last.size();
        qt.push_back(q);
        ours.push_back(o);
        timeRatio.push_back(o / q);
    }
    QImage back;
    row.exact = back.loadFromData(last, "PNG") &&
                back.convertToFormat(QImage::Format_RGB32) == img.convertToFormat(QImage::Format_RGB32);
    row.qtMs = median(qt);
    row.ourMs = median(ours);
    row.time = median(timeRatio);
    return row;
}

void print(const QString &size, const char *kind, const Row &r)
{
    std::printf("%-10s %-10s | %9.1f %9.1f %5.3fx | %10lld %10lld %5.3fx | %s\n", qPrintable(size), kind, r.qtMs,
                r.ourMs, r.time, (long long)r.qtBytes, (long long)r.ourBytes, r.size(),
                r.exact ? "exact" : "DIFFERS");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const char *const kinds[] = {"screenshot", "photo", "mixed"};
    const QSize sizes[] = {QSize(1440, 900), QSize(3840, 2160)};
    std::printf("CPUs usable: %d; medians of %d rounds\n", QThread::idealThreadCount(), rounds);
    std::printf("%-10s %-10s | %9s %9s %6s | %10s %10s %6s | %s\n", "size", "image", "Qt ms", "ours ms",
                "time", "Qt bytes", "our bytes", "size", "round trip");
    bool met = true;
    for (const QSize size : sizes) {
        for (int k = 0; k < 3; ++k) {
            const QImage img = k == 0   ? SampleImages::screenshot(size)
                               : k == 1 ? SampleImages::photo(size)
                                        : SampleImages::mixed(size);
            const Row r = measure(img, rounds);
            if (size.width() == 3840)
                met = met && r.time <= 0.2 && r.size() <= 1.05 && r.exact;
            print(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), kinds[k], r);
        }
    }
    std::printf("Targets at 3840x2160: time <= 0.2x and size <= 1.05x Qt's on each image: %s\n",
                met ? "met" : "NOT met");

    // Real programs: no larger than Qt's file, in at most 0.15x its time (on two CPUs:
    // taskset -c 0,1).
    bool realMet = true;
    for (const QString &name : SampleImages::capturedNames()) {
        const QImage img = SampleImages::captured(name);
        if (img.isNull()) {
            std::printf("%-10s missing: run bench/canvas/capture-samples.sh\n", qPrintable(name));
            realMet = false;
            continue;
        }
        const Row r = measure(img, rounds * 3);
        realMet = realMet && r.time <= 0.15 && r.size() <= 1.0 && r.exact;
        print(QStringLiteral("%1x%2").arg(img.width()).arg(img.height()), qPrintable(name), r);
    }
    std::printf("Targets on the captured programs: time <= 0.15x and size <= 1.0x Qt's on each: %s\n",
                realMet ? "met" : "NOT met");
    return 0;
}
