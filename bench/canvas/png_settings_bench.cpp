// Size and speed of the PNG writer's settings on screenshot-like and photo-like pixels,
// beside Qt's own PNG writer at its defaults. Run: png_settings_bench --benchmark_counters_tabular=true
#include "SampleImages.h"
#include "canvas/PngEncoder.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

const QImage &sample(int kind)
{
    static const QImage shot = SampleImages::screenshot(QSize(3840, 2160));
    static const QImage photo = SampleImages::photo(QSize(3840, 2160));
    return kind == 0 ? shot : photo;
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
    QByteArray out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = *PngEncoder::encode(img, o));
    static const QByteArray qt[2] = {qtPng(sample(0)), qtPng(sample(1))};
    state.counters["bytes"] = double(out.size());
    state.counters["vsQt"] = double(out.size()) / double(qt[state.range(0)].size());
}

void settings(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"img", "filter", "level", "strategy", "bands"});
    for (int img : {0, 1}) {
        for (int level : {1, 2, 3, 4, 6}) {
            b->Args({img, 6, level, -1, 1});
            b->Args({img, 6, level, Z_DEFAULT_STRATEGY, 1});
            b->Args({img, 6, level, -1, 8});
        }
        b->Args({img, 0, 3, Z_DEFAULT_STRATEGY, 8});
        b->Args({img, 0, 6, Z_DEFAULT_STRATEGY, 8});
        continue;
        for (int filter : {0, 1, 2, 4, 5})
            for (int level : {1, 2, 3, 4, 6})
                b->Args({img, filter, level, Z_DEFAULT_STRATEGY, 1});
        for (int filter : {1, 2, 5})
            b->Args({img, filter, 1, Z_RLE, 1});
        for (int bands : {2, 4, 8})
            for (int level : {1, 2, 3, 6})
                b->Args({img, 2, level, Z_DEFAULT_STRATEGY, bands});
    }
}

} // namespace

BENCHMARK(BM_QtDefault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ours)->Apply(settings)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
