#!/usr/bin/env bash
# Trigger → overlay on screen on headless sway (one 1440x900 output), measured from outside:
# the clock starts when `tessel --capture` is launched and stops when sway's tree (polled
# over its IPC, a few ms a poll) holds the overlay's window. The baseline, in the same run:
# a trivial Qt program from launch to its first paint, so the figure is given as a ratio too.
# Each run closes the overlay with Esc.
#   bench/wayland/run-latency.sh [BUILD_DIR] [RUNS]      (default build, 20)
# With `flameshot` installed the same is measured for `flameshot gui` (its daemon running).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-20}
cmake --build "$build" --target tessel wl_input latency-trivial-qt >/dev/null
exec "$root/tests/support/sway-session.sh" --env "TESSEL_BENCH_BUILD=$build" --env "TESSEL_BENCH_RUNS=$runs" \
  -- bash "$root/bench/wayland/latency-in-sway.sh"
