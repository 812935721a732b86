#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: unit tests
# offscreen, end-to-end tests under Xvfb, the package check; then the same unit and
# end-to-end tests built with AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer
# on), and a short run of every fuzz target.
#   ./test.sh [ctest arguments]     e.g. ./test.sh -R canvas
# TESSEL_SKIP_SANITIZERS=1 skips the sanitizer stage.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
"$root/scripts/ensure-deps.sh"

echo "== build (gcc)"
"$root/scripts/build.sh"
echo "== tests"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" "$@"

[ "${TESSEL_SKIP_SANITIZERS:-0}" = 1 ] && exit 0
echo "== build (clang, address + undefined sanitizers, fuzz targets)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTESSEL_SANITIZE=ON -DTESSEL_FUZZ=ON -DTESSEL_TEST_HOOKS=ON -DTESSEL_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
echo "== tests under sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L "unit|e2e" "$@"
echo "== fuzz (short runs)"
"$root/scripts/run-fuzzers.sh" "$root/build-asan" "${TESSEL_FUZZ_SECONDS:-20}"
