// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of naming a key through the X server's keymap, read afresh on every call so a
// layout switch shows at once, against the fixed US names. Needs DISPLAY (run under Xvfb).
#include "base/KeyCodes.h"
#include "platform/x11/KeyboardLayout.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

namespace {

void BM_UsLabel(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyCodes::usLabel(KeyCodes::k));
}
BENCHMARK(BM_UsLabel);

void BM_KeyTextThroughX11Keymap(benchmark::State &state)
{
    // One connection for every run: Xvfb resets when its last client leaves.
    static xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        state.SkipWithError("no X display");
        return;
    }
    const KeyboardLayout layout(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.keyText(KeyCodes::k));
}
BENCHMARK(BM_KeyTextThroughX11Keymap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
