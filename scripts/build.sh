#!/usr/bin/env bash
# Configures and builds Tessel in build/ (Ninja, with the tests and the test-only hooks).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DTESSEL_TEST_HOOKS=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)"
