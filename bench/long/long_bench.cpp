// SPDX-License-Identifier: GPL-3.0-or-later
// The long capture's own work without a screen: a page ten screens tall at 1440x900 (rows of
// text-like noise with blank gaps, a sticky header and footer) cut into frames a third of a
// screen apart and stitched, against memcpy of the same frames as the floor; and the PNG of
// a 3840 x 17476 picture (the height limit at that width), with the peak resident memory.
#include "capture/PageStitcher.h"
#include "export/PngEncoder.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int width = 1440, view = 900, header = 60, footer = 40;
constexpr int body = view - header - footer;

QImage page(int w, int rows)
{
    QImage doc(w, rows, QImage::Format_RGB32);
    std::mt19937 rng(7);
    for (int y = 0; y < rows; ++y) {
        auto *line = reinterpret_cast<QRgb *>(doc.scanLine(y));
        const bool gap = (y % 22) >= 16;
        for (int x = 0; x < w; ++x)
            line[x] = gap || (rng() & 3) ? qRgb(255, 255, 255) : qRgb(rng() & 0x7f, rng() & 0x7f, 60);
    }
    return doc;
}

std::vector<QImage> frames()
{
    static const QImage doc = page(width, 10 * view);
    std::vector<QImage> out;
    for (int s = 0;; s += view / 3) {
        const int at = std::min(s, doc.height() - body);
        QImage f(width, view, QImage::Format_RGB32);
        f.fill(qRgb(30, 40, 80));
        for (int y = 0; y < body; ++y)
            std::memcpy(f.scanLine(header + y), doc.constScanLine(at + y), width * 4);
        out.push_back(f);
        if (at != s)
            break;
    }
    return out;
}

void stitch(benchmark::State &state)
{
    const std::vector<QImage> shots = frames();
    for (auto _ : state) {
        PageStitcher stitcher(30000);
        for (const QImage &f : shots)
            stitcher.add(f);
        benchmark::DoNotOptimize(stitcher.take());
    }
    state.counters["frames"] = double(shots.size());
}
BENCHMARK(stitch)->Unit(benchmark::kMillisecond)->UseRealTime();

void memcpyFrames(benchmark::State &state)
{
    const std::vector<QImage> shots = frames();
    std::vector<uchar> out(size_t(width) * 4 * view * shots.size());
    for (auto _ : state) {
        size_t at = 0;
        for (const QImage &f : shots) {
            std::memcpy(out.data() + at, f.constBits(), size_t(f.sizeInBytes()));
            at += size_t(f.sizeInBytes());
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(memcpyFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void tallPng(benchmark::State &state)
{
    const int w = 3840, h = PageStitcher::heightWithin(w, 30000, qint64(64) << 20);
    const QImage picture = page(w, h);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> png = PngEncoder::encode(picture);
        bytes = png ? size_t(png->size()) : 0;
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    state.counters["png_MB"] = double(bytes) / 1e6;
    state.counters["image_MB"] = double(picture.sizeInBytes()) / 1e6;
    state.counters["peak_rss_MB"] = double(after.ru_maxrss) / 1024;
    state.counters["rows"] = h;
}
BENCHMARK(tallPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
