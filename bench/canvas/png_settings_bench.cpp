// SPDX-License-Identifier: GPL-3.0-or-later
// Size and speed of the PNG writer's settings on screenshot-like and photo-like pixels,
// beside Qt's own PNG writer at its defaults. Run: png_settings_bench --benchmark_counters_tabular=true
#include "SampleImages.h"
#include "export/PngEncoder.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// 0: screenshot, 1: photo (both drawn, 3840x2160), then the captured programs in the order
// of SampleImages::capturedNames(): 2 terminal, 3 editor, 4 settings window, 5 photo viewer.
constexpr int sampleCount = 6;

const QImage &sample(int kind)
{
    static const QImage images[sampleCount] = {
        SampleImages::screenshot(QSize(3840, 2160)), SampleImages::photo(QSize(3840, 2160)),
        SampleImages::captured(SampleImages::capturedNames()[0]), SampleImages::captured(SampleImages::capturedNames()[1]),
        SampleImages::captured(SampleImages::capturedNames()[2]), SampleImages::captured(SampleImages::capturedNames()[3])};
    return images[kind];
}

QByteArray qtPng(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

void BM_QtDefault(benchmark::State &state)
{
    const QImage &img = sample(int(state.range(0)));
    QByteArray out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = qtPng(img));
    state.counters["bytes"] = double(out.size());
}

void BM_Ours(benchmark::State &state)
{
    const QImage &img = sample(int(state.range(0)));
    PngEncoder::Options o;
    o.filter = PngEncoder::Filter(state.range(1));
    o.level = int(state.range(2));
    o.strategy = int(state.range(3));
    o.bands = int(state.range(4));
    o.libdeflateLevel = int(state.range(5));
    o.photoLibdeflateLevel = int(state.range(6));
    QByteArray out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = *PngEncoder::encode(img, o));
    state.counters["bytes"] = double(out.size());
    state.counters["vsQt"] = double(out.size()) / double(qtPng(img).size());
}

// The candidates behind the writer's defaults (filter chosen, zlib level 3, automatic
// strategy, libdeflate level 6 for smooth photographic rows only, bands by size): fixed
// filters against the per-row choice, zlib levels 1, 3 and 6, one band against eight,
// libdeflate's levels for the flat rows and for the smooth photographic ones. Args: image
// (see sample()), filter, level, strategy (-1 automatic), bands, libdeflate level for flat
// rows and for smooth photographic rows (0: zlib).
void settings(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"img", "filter", "level", "strategy", "bands", "ldFlat", "ldPhoto"});
    const int chosen = int(PngEncoder::Filter::chosen), automatic = PngEncoder::automaticStrategy;
    for (int img = 0; img < sampleCount; ++img) {
        for (int filter : {int(PngEncoder::Filter::none), int(PngEncoder::Filter::up),
                           int(PngEncoder::Filter::paeth), int(PngEncoder::Filter::adaptive)})
            for (int level : {1, 3, 6})
                b->Args({img, filter, level, Z_DEFAULT_STRATEGY, 1, 0, 0});
        for (int level : {1, 3, 6}) {
            b->Args({img, chosen, level, automatic, 1, 0, 0});
            b->Args({img, chosen, level, automatic, 8, 0, 0});
        }
        b->Args({img, int(PngEncoder::Filter::up), 1, Z_RLE, 1, 0, 0});
        // Photographs: the per-row filter with each strategy of zlib's.
        for (int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE})
            for (int level : {1, 3, 6})
                b->Args({img, int(PngEncoder::Filter::adaptive), level, strategy, 1, 0, 0});
        // libdeflate: for the smooth photographic rows at levels 4-9, and for the flat rows too.
        for (int ldPhoto : {4, 5, 6, 7, 9}) {
            b->Args({img, chosen, 3, automatic, 1, 0, ldPhoto});
            b->Args({img, chosen, 3, automatic, 8, 0, ldPhoto});
        }
        for (int ldFlat : {2, 4, 6, 9})
            b->Args({img, chosen, 3, automatic, 8, ldFlat, 6});
    }
}

} // namespace

BENCHMARK(BM_QtDefault)->DenseRange(0, sampleCount - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ours)->Apply(settings)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
