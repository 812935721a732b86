#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long capture measured: the stitcher's Google Benchmark (against memcpy of the same
# frames), then the whole capture of a 10-screen page at 1440x900 on a virtual X server
# (tests/support/long_page scrolled by XTest), reading Tessel's own time (grabs and
# stitching, without the page's repaints or the waits between wheel turns) from the log and
# the peak memory from /usr/bin/time; then the Screenshot portal's rate.
#   bench/long/run.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
"$build/bench/long/long_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
out=$(mktemp -d "${TMPDIR:-/tmp}/long-bench-XXXXXX")
trap 'rm -rf "$out"' EXIT
TESSEL_LONG_PAGE_PLACE=80,50,1440,900 TESSEL_LONG_PAGE_LENGTH=9000 \
  "$here/tests/support/xvfb-session.sh" --screen 1600x1000x24 -- bash -c \
  "/usr/bin/time -v '$build/tests/overlay/long_capture_x11_e2e' --gtest_filter='*RowForRow*' \
     >'$out/test.txt' 2>'$out/time.txt'; cp \"\$XDG_STATE_HOME/Tessel/Tessel.log\" '$out/log.txt'"
grep -E 'OK|FAILED' "$out/test.txt" || true
grep 'long capture: ended' "$out/log.txt"
grep 'Maximum resident' "$out/time.txt"
# The Screenshot portal's rate, the grab of GNOME and KDE, on headless GNOME at scale 1 and at
# 2880x1800 (where gnome-shell is installed).
if command -v gnome-shell >/dev/null; then
  for monitor in 1440x900 2880x1800; do
    "$here/tests/support/gnome-session.sh" --monitor "$monitor" -- "$build/bench/long/portal_rate" 20 2>/dev/null |
      grep '^portal_rate:' || echo "portal_rate: no answer on headless GNOME at $monitor"
  done
fi
