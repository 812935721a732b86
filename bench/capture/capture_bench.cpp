// SPDX-License-Identifier: GPL-3.0-or-later
// The screen grab against its floors, in one run on one X server (see bench/README.md):
// capture = ScreenGrab::capture (reused shared-memory segment, image handed out without a copy),
// get_image = one plain GetImage of the same rectangle, reused_shm = ShmGetImage into one kept
// segment, shm_alpha = that plus the pass setting each pixel's fourth byte (the grab's second
// path), fresh_shm = a new segment per grab,
// memcpy = a copy of the same number of bytes between two buffers already in memory.
#include "platform/x11/ScreenGrab.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace {

struct Size {
    int width;
    int height;
};
const Size sizes[] = {{1440, 900}, {3840, 2160}};

xcb_connection_t *connection()
{
    static xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    return c;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

void capture(benchmark::State &state, Size size)
{
    ScreenInfo screen;
    screen.name = QStringLiteral("bench-%1x%2").arg(size.width).arg(size.height);
    screen.geometry = screen.nativeGeometry = QRect(0, 0, size.width, size.height);
    if (ScreenGrab::capture(screen).image.isNull()) { // fills the cache, as the launch warm-up does
        state.SkipWithError("no grab");
        return;
    }
    for (auto _ : state) {
        const QImage image = ScreenGrab::capture(screen).image;
        benchmark::DoNotOptimize(image.constBits());
    }
}

void getImage(benchmark::State &state, Size size)
{
    xcb_connection_t *c = connection();
    for (auto _ : state) {
        xcb_get_image_reply_t *reply =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0,
                                              uint16_t(size.width), uint16_t(size.height), ~0u),
                                nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
    }
}

void freshShm(benchmark::State &state, Size size)
{
    xcb_connection_t *c = connection();
    const size_t bytes = size_t(size.width) * size_t(size.height) * 4;
    for (auto _ : state) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void *data = shmat(id, nullptr, 0);
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        xcb_shm_attach(c, seg, uint32_t(id), 0);
        std::free(xcb_shm_get_image_reply(c,
                                          xcb_shm_get_image(c, root(), 0, 0, uint16_t(size.width),
                                                            uint16_t(size.height), ~0u,
                                                            XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
                                          nullptr));
        benchmark::DoNotOptimize(static_cast<char *>(data)[bytes - 1]);
        xcb_shm_detach(c, seg);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        shmdt(data);
        shmctl(id, IPC_RMID, nullptr);
    }
}

// ShmGetImage into one kept segment, the request of the grab's second path without the cache
// around it; with `alpha`, also the pass that path makes to set the fourth byte of each pixel.
void reusedShm(benchmark::State &state, Size size, bool alpha)
{
    xcb_connection_t *c = connection();
    const size_t pixels = size_t(size.width) * size_t(size.height);
    const int id = shmget(IPC_PRIVATE, pixels * 4, IPC_CREAT | 0600);
    auto *data = static_cast<quint32 *>(shmat(id, nullptr, 0));
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_shm_attach(c, seg, uint32_t(id), 0);
    using Block = quint32 __attribute__((vector_size(64)));
    Block opaque;
    for (int i = 0; i < 16; ++i)
        opaque[i] = 0xff000000u;
    for (auto _ : state) {
        std::free(xcb_shm_get_image_reply(c,
                                          xcb_shm_get_image(c, root(), 0, 0, uint16_t(size.width),
                                                            uint16_t(size.height), ~0u,
                                                            XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
                                          nullptr));
        if (alpha)
            for (size_t i = 0; i + 16 <= pixels; i += 16) {
                Block b;
                std::memcpy(&b, data + i, sizeof b);
                b |= opaque;
                std::memcpy(data + i, &b, sizeof b);
            }
        benchmark::DoNotOptimize(data[pixels - 1]);
    }
    xcb_shm_detach(c, seg);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    shmdt(data);
    shmctl(id, IPC_RMID, nullptr);
}

void copy(benchmark::State &state, Size size)
{
    const size_t bytes = size_t(size.width) * size_t(size.height) * 4;
    std::vector<char> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QGuiApplication app(argc, argv);
    if (xcb_connection_has_error(connection()))
        return 1;
    for (const Size &s : sizes) {
        const std::string tag = "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
        // The server does the work in another process: wall time is what counts.
        benchmark::RegisterBenchmark(("capture" + tag).c_str(), capture, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("get_image" + tag).c_str(), getImage, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reused_shm" + tag).c_str(), reusedShm, s, false)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("shm_alpha" + tag).c_str(), reusedShm, s, true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("fresh_shm" + tag).c_str(), freshShm, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memcpy" + tag).c_str(), copy, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
