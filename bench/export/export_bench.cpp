// SPDX-License-Identifier: GPL-3.0-or-later
// Space to closed: render the PNG, put it on the clipboard, write the quick-save file, ask
// for "Pop", close the overlay window. Measured beside the PNG render alone, in the same
// run, at 1440x900 and 3840x2160 pixels. The overhead counter is what everything after the
// render adds, as a percentage of the render. Beside them, the clipboard's TIFF, which a
// worker makes from the pixels after each export.
//
// Run it on a real X server for the real clipboard (X11 selection ownership):
//   tests/support/xvfb-session.sh --screen 3840x2160x24 -- build/bench/export/export_bench
#include "SampleImages.h"
#include "canvas/Annotation.h"
#include "canvas/CanvasRenderer.h"
#include "export/Picture.h"
#include "export/Exporter.h"
#include "export/TiffEncoder.h"
#include "platform/SystemClipboard.h"
#include "platform/SystemSounds.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

// What one capture holds: the frozen pixels and a few marks on them, in image points.
struct Capture {
    QImage image;
    QList<Annotation> marks;
};

QList<Annotation> someMarks(int w, int h)
{
    const QColor red(0xFF, 0x3B, 0x30);
    QList<Annotation> marks;
    marks << Annotation{Tool::rect, {QPointF(w * 0.2, h * 0.2), QPointF(w * 0.45, h * 0.36)}, red, {}};
    marks << Annotation{Tool::ellipse, {QPointF(w * 0.5, h * 0.12), QPointF(w * 0.7, h * 0.32)}, red, {}};
    marks << Annotation{Tool::arrow, {QPointF(w * 0.1, h * 0.9), QPointF(w * 0.33, h * 0.66)}, red, {}};
    Annotation pen{Tool::pen, {}, QColor(0x00, 0x7A, 0xFF), {}};
    for (int i = 0; i <= 40; ++i)
        pen.points << QPointF(w * (0.55 + i * 0.008), h * (0.7 + 0.05 * std::sin(i / 4.0)));
    marks << pen;
    return marks;
}

Capture capture(int w, int h)
{
    return {SampleImages::screenshot(QSize(w, h)), someMarks(w, h)};
}

std::optional<Picture> renderPicture(const Capture &c)
{
    return Picture::render(c.image, c.marks);
}

void clearFolder(const QString &dir)
{
    QDir d(dir);
    for (const QString &f : d.entryList(QDir::Files))
        d.remove(f);
}

void BM_Render(benchmark::State &state)
{
    const Capture c = capture(int(state.range(0)), int(state.range(1)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const std::optional<Picture> picture = renderPicture(c);
        bytes = picture ? picture->png.size() : 0;
        benchmark::DoNotOptimize(picture);
    }
    state.counters["png_kb"] = double(bytes) / 1024;
}

void BM_SpaceToClosed(benchmark::State &state)
{
    const Capture c = capture(int(state.range(0)), int(state.range(1)));
    QTemporaryDir home;
    Preferences prefs(home.path() + QStringLiteral("/Tessel.conf"));
    const QString output = home.path() + QStringLiteral("/Annotated");
    prefs.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(output));
    Exporter::Services services;
    services.clipboard = &systemClipboard();
    services.sounds = &systemSounds();
    services.prefs = &prefs;
    Exporter exporter(services);

    QWidget overlay;
    overlay.resize(320, 200);

    using Clock = std::chrono::steady_clock;
    Clock::duration render{}, rest{};
    for (auto _ : state) {
        state.PauseTiming();
        clearFolder(output);
        overlay.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        const auto t0 = Clock::now();
        std::optional<Picture> picture = renderPicture(c);
        const auto t1 = Clock::now();
        const std::optional<QString> saved = exporter.exportImage(std::move(picture), [&] {
            overlay.hide();
            overlay.close();
        }).file;
        const auto t2 = Clock::now();
        render += t1 - t0;
        rest += t2 - t1;
        if (!saved || overlay.isVisible())
            state.SkipWithError("the export did not save or did not close");
    }
    const double n = double(state.iterations());
    const double renderMs = std::chrono::duration<double, std::milli>(render).count() / n;
    const double restMs = std::chrono::duration<double, std::milli>(rest).count() / n;
    state.counters["render_ms"] = renderMs;
    state.counters["export_ms"] = restMs;
    state.counters["overhead_pct"] = 100.0 * restMs / renderMs;
}

void BM_ClipboardTiff(benchmark::State &state)
{
    const Capture c = capture(int(state.range(0)), int(state.range(1)));
    const std::optional<Picture> picture = renderPicture(c);
    if (!picture) {
        state.SkipWithError("the render failed");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> tiff = TiffEncoder::encode(picture->image);
        bytes = tiff ? tiff->size() : 0;
        benchmark::DoNotOptimize(tiff);
    }
    state.counters["tiff_kb"] = double(bytes) / 1024;
    state.counters["png_kb"] = double(picture->png.size()) / 1024;
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1440, 900})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK(BM_Render)->Apply(sizes);
BENCHMARK(BM_SpaceToClosed)->Apply(sizes);
BENCHMARK(BM_ClipboardTiff)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    systemSounds().flush(5000);
    return 0;
}
