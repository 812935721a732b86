#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test through CTest: unit tests
# offscreen, end-to-end tests under Xvfb, the package check; then the same unit and
# end-to-end tests built with AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer
# on, every report of every process fails the run), the soak and fault tests included, and a
# short run of every fuzz target.
#   ./test.sh [ctest arguments]     e.g. ./test.sh -R canvas
# TESSEL_SKIP_SANITIZERS=1 skips the sanitizer stage.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
"$root/scripts/ensure-deps.sh" --tests

echo "== build (gcc)"
if [ "${CI:-}" = true ]; then
  # CI builds from scratch on as few as two cores: unity batches (a target's sources compiled
  # a few at a time in one unit) make the build about twice as fast, and the test programs'
  # own code is built unoptimised with line tables only (the program and its libraries keep
  # -O2, with line tables). build.sh keeps the cached settings. Local builds stay file by
  # file with full debug information, for quick rebuilds of one change.
  # LLVM's linker links the hundred-odd test programs several times faster than ld.
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_UNITY_BUILD=ON -DTESSEL_LEAN_TESTS=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
    -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld >/dev/null
fi
"$root/scripts/build.sh"
echo "== tests"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" "$@"
# The soak's figures (cycles, memory, descriptors, SHM segments).
grep -h '^soak: ' "$root/build/Testing/Temporary/LastTest.log" || true

[ "${TESSEL_SKIP_SANITIZERS:-0}" = 1 ] && exit 0
echo "== build (clang, address + undefined sanitizers, fuzz targets)"
# Built to fit CI's two cores: unity batches (each target's sources compiled a few at a
# time in one unit), line tables only, which is all a sanitizer's stack needs, and LLVM's
# linker (a sanitized program takes ld about two seconds). A name that two files of one
# target both define at file scope breaks this build first.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DTESSEL_SANITIZE=ON -DTESSEL_FUZZ=ON -DTESSEL_TEST_HOOKS=ON -DTESSEL_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
echo "== tests under sanitizers"
"$root/scripts/run-sanitized-tests.sh" "$root/build-asan" -L "unit|e2e|soak" "$@"
grep -h '^soak: ' "$root/build-asan/Testing/Temporary/LastTest.log" || true
echo "== fuzz (short runs)"
"$root/scripts/run-fuzzers.sh" "$root/build-asan" "${TESSEL_FUZZ_SECONDS:-20}"
