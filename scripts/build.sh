#!/usr/bin/env bash
# Configures and builds Tessel with Ninja.
#   scripts/build.sh            build/: the tests' configuration (tests, benchmarks, test hooks)
#   scripts/build.sh --release  build-release/: the program as users run it (no tests, no hooks)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --release ]; then
  cmake -S "$root" -B "$root/build-release" -G Ninja -DTESSEL_TEST_HOOKS=OFF -DTESSEL_TESTS=OFF \
    -DTESSEL_BENCH=OFF >/dev/null
  cmake --build "$root/build-release" -j "$(nproc)"
else
  cmake -S "$root" -B "$root/build" -G Ninja -DTESSEL_TEST_HOOKS=ON >/dev/null
  cmake --build "$root/build" -j "$(nproc)"
fi
