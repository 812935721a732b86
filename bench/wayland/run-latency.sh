#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Trigger → overlay on screen on headless sway (one 1440x900 output), measured from outside:
# the clock starts when `tessel --capture` is launched and stops when sway's tree (polled
# over its IPC, a few ms a poll) holds the overlay's window. The same for Flameshot's
# `flameshot gui` (its daemon running), when it is installed and can capture there (it grabs
# through xdg-desktop-portal-wlr); else the run says why not. Also start → the "ready" log
# line, the session's first start (the desktop portal not yet running, as at login) and later
# ones. The baseline, in the same session: a trivial Qt program from launch to its first
# paint, so each figure is given as a ratio too. Each run closes its overlay with Esc. Memory:
# Tessel idle after start, with its overlay open and idle after the runs' captures, the GL
# libraries it maps (none wanted: it paints in software), and Flameshot's gui + daemon with
# its overlay open.
#   bench/wayland/run-latency.sh [BUILD_DIR] [RUNS] [OTHER_TESSEL]    (default build, 20)
# OTHER_TESSEL, another build's `tessel`, has its start → ready measured first, in a session
# of its own (to compare a change).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-20}
other=${3:-}
cmake --build "$build" --target tessel wl_input latency-trivial-qt fake_notification_server >/dev/null
session() {
  "$root/tests/support/sway-session.sh" --env "TESSEL_BENCH_BUILD=$build" --env "TESSEL_BENCH_RUNS=$runs" "$@" \
    -- bash "$root/bench/wayland/latency-in-sway.sh"
}
if [ -n "$other" ]; then
  other=$(readlink -f "$other")
  session --env "TESSEL_BENCH_START_BIN=$other" --env TESSEL_BENCH_ONLY_START=1
fi
session
