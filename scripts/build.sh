#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Tessel with Ninja.
#   scripts/build.sh            build/: the tests' configuration (tests, benchmarks, test hooks)
#   scripts/build.sh --release  build-release/: the program as users run it (a Release build,
#                               no tests, no hooks); `cpack -G DEB` there makes the package
#   scripts/build.sh --release DIR [cmake options]   the same in DIR
# TESSEL_BUILD_JOBS limits the parallel jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --release ]; then
  dir=${2:-$root/build-release}
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TEST_HOOKS=OFF -DTESSEL_TESTS=OFF \
    -DTESSEL_BENCH=OFF "${@:3}" >/dev/null
  cmake --build "$dir" -j "${TESSEL_BUILD_JOBS:-$(nproc)}"
else
  cmake -S "$root" -B "$root/build" -G Ninja -DTESSEL_TEST_HOOKS=ON >/dev/null
  cmake --build "$root/build" -j "${TESSEL_BUILD_JOBS:-$(nproc)}"
fi
