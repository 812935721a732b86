#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tests of a sanitizer build and fails on any sanitizer report, also on one from a
# process whose exit status no test looks at (the program started by an end-to-end test,
# a helper tool): every process writes its reports into one folder, which must stay empty.
#   scripts/run-sanitized-tests.sh BUILD_DIR [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
reports=$(mktemp -d "${TMPDIR:-/tmp}/tessel-sanitizer-reports-XXXXXX")
trap 'rm -rf "$reports"' EXIT

# TESSEL_ASAN_OPTIONS adds options, e.g. fast_unwind_on_malloc=0 for whole stacks through
# libraries built without frame pointers.
# halt_on_error: the first report ends the process with a failure status.
# detect_stack_use_after_return stays off: Qt's moc code and gtest run far slower with it.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0:check_initialization_order=1:log_path=$reports/report:log_exe_name=1${TESSEL_ASAN_OPTIONS:+:$TESSEL_ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/report:log_exe_name=1${TESSEL_ASAN_OPTIONS:+:$TESSEL_ASAN_OPTIONS}"
# print_suppressions=0: a run with suppressed leaks writes no file.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=1

shopt -s nullglob
found=("$reports"/*)
if [ ${#found[@]} -gt 0 ]; then
  echo "== ${#found[@]} sanitizer report(s):"
  for f in "${found[@]}"; do
    echo "--- $(basename "$f")"
    cat "$f"
  done
  status=1
fi
exit $status
