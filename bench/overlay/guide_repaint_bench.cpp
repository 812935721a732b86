// SPDX-License-Identifier: GPL-3.0-or-later
// Median time of one guide repaint at 1440x900 and 3840x2160, beside a plain drawImage of
// the frozen screen in the same run, and the ratio of each to that baseline.
//   guide_repaint_bench [--benchmark_filter=...]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "overlay/BackdropView.h"
#include "overlay/GuideLayout.h"
#include "overlay/GuidePainter.h"
#include "overlay/GuideView.h"
#include "overlay/Magnifier.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QSize sizes[] = {{1440, 900}, {3840, 2160}};

QImage frozenScreen(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(30, 40, 60));
    g.setColorAt(1, QColor(200, 210, 220));
    p.fillRect(img.rect(), g);
    return img;
}

// The busiest phase: an adjustment dims around the live rectangle, draws the crosshair and
// the two-line plate.
GuideState adjusting(QSize size)
{
    const QRectF hole(size.width() * 0.25, size.height() * 0.25, size.width() * 0.5, size.height() * 0.5);
    return {.pointer = QPointF(hole.right(), hole.bottom()), .hole = hole, .resizing = true};
}

QSize sizeArg(const benchmark::State &state)
{
    return sizes[state.range(0)];
}

void label(benchmark::State &state)
{
    const QSize s = sizeArg(state);
    state.SetLabel(std::to_string(s.width()) + "x" + std::to_string(s.height()));
}

// The baseline: one copy of the frozen screen into a frame of the same format.
void BM_DrawImage(benchmark::State &state)
{
    const QSize size = sizeArg(state);
    const QImage frozen = frozenScreen(size);
    QImage frame(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&frame);
        p.drawImage(0, 0, frozen);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    label(state);
}

// The guides alone over a frame that already holds the frozen screen.
void BM_GuidePaint(benchmark::State &state)
{
    const QSize size = sizeArg(state);
    QImage frame = frozenScreen(size);
    const GuideState guides = adjusting(size);
    const QString credit = GuideLayout::credit();
    for (auto _ : state) {
        QPainter p(&frame);
        GuidePainter::paint(p, guides, QSizeF(size), true, credit);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    label(state);
}

// A whole repaint of the overlay widgets, as a pointer move or an edge drag causes:
// the backdrop's copy of the frozen screen and the guides over it.
void BM_WidgetRepaint(benchmark::State &state)
{
    const QSize size = sizeArg(state);
    BackdropView view(size, frozenScreen(size));
    view.setSelection(QRectF(adjusting(size).hole.value()));
    view.pressAt(QPointF(size.width() * 0.75, size.height() * 0.5), false); // grab the right edge
    view.show();
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        view.dragTo(QPointF(size.width() * 0.75 + (++step % 50), size.height() * 0.5));
        view.guides()->repaint();
    }
    label(state);
}

// A caret tick: only the plate grown by 2 points is repainted.
void BM_WidgetCaretTick(benchmark::State &state)
{
    const QSize size = sizeArg(state);
    BackdropView view(size, frozenScreen(size));
    view.show();
    QCoreApplication::processEvents();
    view.mouseMovedTo(QPointF(size.width() * 0.5, size.height() * 0.5));
    view.guides()->repaint();
    if (view.guides()->plate().isEmpty())
        state.SkipWithError("no plate was drawn");
    const QRect dirty =
        view.guides()->toView(GuideLayout::caretDirtyRect(view.guides()->plate())).toAlignedRect();
    for (auto _ : state) {
        view.guides()->tick();
        view.guides()->repaint(dirty);
    }
    label(state);
}

// A pointer move with the magnifier shown: what it covered before and covers now is
// restored from the frozen screen, the magnifier drawn anew for the new pointer and put
// there. Only that area is touched, as a widget repaint with that dirty rectangle would.
void BM_MagnifierMove(benchmark::State &state)
{
    const QSize size = sizeArg(state);
    const QImage frozen = frozenScreen(size);
    QImage frame = frozen;
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const QFont font = GuidePainter::styles().mono;
    QPointF pointer(size.width() * 0.5, size.height() * 0.5);
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPointF next = pointer + QPointF(step % 2 ? 1 : -1, 1 - step % 3);
        const QRect dirty = Magnifier::moveDirtyRect(pointer, next, bounds).toAlignedRect() & frame.rect();
        QPainter p(&frame);
        p.setClipRect(dirty);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dirty.topLeft(), frozen, dirty);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(Magnifier::placement(next, bounds).topLeft(), Magnifier::render(frozen, next, 1, font));
        p.end();
        pointer = next;
        benchmark::DoNotOptimize(frame.constBits());
    }
    label(state);
}

BENCHMARK(BM_DrawImage)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuidePaint)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WidgetRepaint)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WidgetCaretTick)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagnifierMove)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Collects the medians and prints each as a ratio to the drawImage baseline of its size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians; // "BM_X/arg" -> real time

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nMedian time relative to one drawImage of the frozen screen (same run):\n");
        for (int i = 0; i < 2; ++i) {
            const std::string arg = std::to_string(i);
            const auto base = medians.find("BM_DrawImage/" + arg);
            if (base == medians.end())
                continue;
            std::printf("  %dx%d  drawImage %.0f us\n", sizes[i].width(), sizes[i].height(), base->second);
            for (const char *name :
                 {"BM_GuidePaint", "BM_WidgetRepaint", "BM_WidgetCaretTick", "BM_MagnifierMove"}) {
                const auto m = medians.find(std::string(name) + "/" + arg);
                if (m != medians.end())
                    std::printf("    %-20s %8.0f us  %5.2fx\n", name + 3, m->second,
                                m->second / base->second);
            }
            const auto guide = medians.find("BM_WidgetRepaint/" + arg);
            const auto magnifier = medians.find("BM_MagnifierMove/" + arg);
            if (guide != medians.end() && magnifier != medians.end())
                std::printf("    magnifier move / guide repaint: %.3fx (target <= 2)\n",
                            magnifier->second / guide->second);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Medians of several repetitions unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=9";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {reps.data(), aggregates.data()});
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
