#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The times the fault tests (tests/faults) leave out, each against its normal case in the
# same run, rounds alternating between the two so both meet the same load; medians and the
# ratio. Target: at most 2x for each.
# - A big notice feed against a small one: `tessel --show notices` launched → its window
#   visible, then `tessel --capture` → the overlay's log line, with a feed of 3 notices and one
#   of 3000 (about 230 KB, under the download cap), each from a feed server on 127.0.0.1.
# - A start with a 50 MB preferences file (set aside) against a normal start: launched → the
#   ready line.
#   bench/faults/run.sh [BUILD_DIR] [ROUNDS]     (default build, 7)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
export TESSEL_BENCH_BINARY=$build/tessel TESSEL_BENCH_FEED_SERVER=$build/tests/faults/tessel_feed_server
export TESSEL_BENCH_ROUNDS=${2:-7}
exec "$here/../../tests/support/xvfb-session.sh" -- "$here/faults-bench.sh"
