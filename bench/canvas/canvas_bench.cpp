// SPDX-License-Identifier: GPL-3.0-or-later
// Redraw and export of the canvas at 1440x900 and 3840x2160 with 0, 10 and 50 marks (two of
// them 400x300 blur boxes), beside the baselines measured in the same run: a plain drawImage
// of the same image (for the redraw) and Qt's default PNG writer on the same unannotated
// pixels (for the export). Prints a table of medians and ratios at the end.
#include "SampleImages.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/MarkCache.h"
#include "export/Picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

const QSize sizes[] = {QSize(1440, 900), QSize(3840, 2160)};
const char *const kinds[] = {"screenshot", "photo"};

const QImage &sample(int size, int kind)
{
    static std::map<std::pair<int, int>, QImage> cache;
    QImage &img = cache[{size, kind}];
    if (img.isNull())
        img = kind == 0 ? SampleImages::screenshot(sizes[size]) : SampleImages::photo(sizes[size]);
    return img;
}

// Marks as a user makes them: strokes of about 100 points with ten drag events, boxes, arrows,
// notes and markers spread over the image; the first two are 400 x 300 blur boxes.
QList<Annotation> sampleMarks(int count, QSize size)
{
    QList<Annotation> marks;
    std::mt19937 rng(99);
    auto coord = [&](int limit) { return double(rng() % unsigned(std::max(1, limit))); };
    const QList<QColor> &colors = Palette::colors();
    for (int i = 0; i < count; ++i) {
        const QColor c = colors[i % colors.size()];
        const QPointF a(coord(size.width() - 420) + 10, coord(size.height() - 320) + 10);
        if (i < 2) {
            marks.append({Tool::blur, {a, a + QPointF(400, 300)}, c, {}});
            continue;
        }
        switch (i % 7) {
        case 0:
        case 1: {
            QList<QPointF> pts;
            for (int k = 0; k <= 10; ++k) {
                const double t = k / 10.0;
                pts.append(a + QPointF(100 * t, 20 * std::sin(M_PI * t)));
            }
            marks.append({i % 7 == 0 ? Tool::pen : Tool::highlight, pts, c, {}});
            break;
        }
        case 2:
            marks.append({Tool::rect, {a, a + QPointF(180, 110)}, c, {}});
            break;
        case 3:
            marks.append({Tool::ellipse, {a, a + QPointF(160, 100)}, c, {}});
            break;
        case 4:
            marks.append({Tool::arrow, {a, a + QPointF(150, -60)}, c, {}});
            break;
        case 5:
            marks.append({Tool::text, {a}, c, QStringLiteral("Sửa chỗ này")});
            break;
        default:
            marks.append({Tool::number, {a}, c, {}});
            break;
        }
    }
    return marks;
}

QByteArray qtPng(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One full redraw, paired in every iteration with a plain drawImage of the same image into
// the same target, so the ratio holds even while other work on the machine changes the
// memory bandwidth. Args: size index, image kind, mark count. The marks' layers come from a
// cache filled by the first iteration, as the canvas repaints placed marks; with `cold`
// every iteration starts with an empty one (the first paint after the marks changed).
void redraw(benchmark::State &state, bool cold)
{
    const QImage &base = sample(int(state.range(0)), int(state.range(1)));
    const QList<Annotation> marks = sampleMarks(int(state.range(2)), base.size());
    QImage target(base.size(), QImage::Format_RGB32);
    MarkCache cache;
    double blit = 0, draw = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        {
            QPainter p(&target);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(0, 0), base);
        }
        const double b = msSince(t0);
        if (cold)
            cache.clear();
        t0 = Clock::now();
        {
            QPainter p(&target);
            CanvasRenderer::drawContent(p, base, marks, nullptr, QRectF(), &cache);
        }
        const double d = msSince(t0);
        blit += b;
        draw += d;
        state.SetIterationTime(d / 1000);
    }
    const double n = double(state.iterations());
    state.counters["blit_ms"] = blit / n;
    state.counters["draw_ms"] = draw / n;
    state.counters["ratio"] = draw / blit;
}

void BM_Redraw(benchmark::State &state)
{
    redraw(state, false);
}

void BM_RedrawCold(benchmark::State &state)
{
    redraw(state, true);
}

// What one drag event costs: a 600 x 400 damaged rectangle, only the marks touching it.
void BM_RedrawDamaged(benchmark::State &state)
{
    const QImage &base = sample(int(state.range(0)), int(state.range(1)));
    const QList<Annotation> marks = sampleMarks(int(state.range(2)), base.size());
    QImage target(base.size(), QImage::Format_RGB32);
    const QRect damaged(base.width() / 3, base.height() / 3, 600, 400);
    MarkCache cache;
    for (auto _ : state) {
        QPainter p(&target);
        p.setClipRect(damaged);
        CanvasRenderer::drawContent(p, base, marks, nullptr, QRectF(damaged).adjusted(-1, -1, 1, 1), &cache);
    }
}

// One export, paired in every iteration with Qt's default PNG writer on the same, unannotated
// pixels.
void BM_Export(benchmark::State &state)
{
    const QImage &base = sample(int(state.range(0)), int(state.range(1)));
    const QList<Annotation> marks = sampleMarks(int(state.range(2)), base.size());
    double qt = 0, ours = 0;
    qsizetype qtBytes = 0, ourBytes = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        qtBytes = qtPng(base).size();
        const double q = msSince(t0);
        t0 = Clock::now();
        ourBytes = Picture::render(base, marks)->png.size();
        const double o = msSince(t0);
        qt += q;
        ours += o;
        state.SetIterationTime(o / 1000);
    }
    const double n = double(state.iterations());
    state.counters["qt_ms"] = qt / n;
    state.counters["png_ms"] = ours / n;
    state.counters["speedup"] = qt / ours;
    state.counters["qt_bytes"] = double(qtBytes);
    state.counters["png_bytes"] = double(ourBytes);
    state.counters["size"] = double(ourBytes) / double(qtBytes);
}

void withMarks(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"size", "image", "marks"});
    for (int s : {0, 1})
        for (int k : {0, 1})
            for (int m : {0, 10, 50})
                b->Args({s, k, m});
}

BENCHMARK(BM_Redraw)
    ->Apply(withMarks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MinTime(0.1);
BENCHMARK(BM_RedrawCold)
    ->Apply(withMarks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MinTime(0.1);
BENCHMARK(BM_RedrawDamaged)->Apply(withMarks)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.05);
BENCHMARK(BM_Export)
    ->Apply(withMarks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(2);

// Keeps the median of every counter for the table at the end.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::string, double>> medians;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.aggregate_name != "median")
                continue;
            std::string name = r.run_name.str();
            name = name.substr(0, name.find("/min_time"));
            name = name.substr(0, name.find("/iterations"));
            name = name.substr(0, name.find("/manual_time"));
            auto &m = medians[name];
            m["time_ms"] = r.GetAdjustedRealTime();
            for (const auto &[key, counter] : r.counters)
                m[key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double get(const char *bench, int s, int k, int marks, const char *key) const
    {
        char name[160];
        std::snprintf(name, sizeof name, "%s/size:%d/image:%d/marks:%d", bench, s, k, marks);
        const auto it = medians.find(name);
        if (it == medians.end())
            return NAN;
        const auto c = it->second.find(key);
        return c == it->second.end() ? NAN : c->second;
    }
};

void printSummary(const Collector &c)
{
    std::printf(
        "\nMedians of 9 (redraw) and 5 (export) repetitions; every ratio is paired within its iterations\n");
    std::printf("%-10s %-10s %5s | %9s %11s %6s %6s %9s | %8s %9s %8s %10s %10s %6s\n", "size", "image", "marks",
                "drawImage", "drawContent", "ratio", "cold", "damaged", "Qt save", "renderPNG", "speedup", "Qt bytes",
                "our bytes", "size");
    for (int s : {0, 1})
        for (int k : {0, 1})
            for (int m : {0, 10, 50})
                std::printf("%4dx%-5d %-10s %5d | %9.2f %11.2f %5.2fx %5.2fx %9.3f | %8.1f %9.1f %7.1fx %10.0f "
                            "%10.0f %5.3f\n",
                            sizes[s].width(), sizes[s].height(), kinds[k], m,
                            c.get("BM_Redraw", s, k, m, "blit_ms"), c.get("BM_Redraw", s, k, m, "draw_ms"),
                            c.get("BM_Redraw", s, k, m, "ratio"), c.get("BM_RedrawCold", s, k, m, "ratio"),
                            c.get("BM_RedrawDamaged", s, k, m, "time_ms"),
                            c.get("BM_Export", s, k, m, "qt_ms"), c.get("BM_Export", s, k, m, "png_ms"),
                            c.get("BM_Export", s, k, m, "speedup"), c.get("BM_Export", s, k, m, "qt_bytes"),
                            c.get("BM_Export", s, k, m, "png_bytes"), c.get("BM_Export", s, k, m, "size"));
    std::printf(
        "Targets at 3840x2160: ratio with 50 marks (placed, layers kept) <= 1.5; speedup >= 3.5 with size <= 1.15 on the "
        "screenshot.\n"
        "Qt's bytes are of the unannotated pixels, so only the 0-mark size compares like with like.\n");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printSummary(collector);
    benchmark::Shutdown();
    return 0;
}
