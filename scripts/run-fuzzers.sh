#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every libFuzzer target of a fuzz build for a bounded time on its seed corpus.
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS]     (default 20 s each)
# A longer run of one target: BUILD_DIR/fuzz/NAME -max_total_time=3600 fuzz/corpus/NAME
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Each target runs inside its own work folder, so the build folder must be absolute.
build=$(cd "$1" && pwd)
seconds="${2:-20}"
jobs=$(nproc)
# The largest input of each target: as big as the real file can be (the preferences and the
# notices cache file are read up to 4 MB, the feed is downloaded up to 256 KB), so libFuzzer
# does not stop at its default of a few kilobytes. Others keep the default.
max_len() {
  case "$1" in
    preferences_fuzz | notices_cache_fuzz) echo 4194304 ;;
    notices_parse_fuzz) echo 262144 ;;
    *) echo 0 ;;
  esac
}
# The resident-memory limit. Tesseract's page analysis under AddressSanitizer keeps its
# allocator's pages after a big picture: read_text_fuzz was stopped at 2.4 GB resident with
# 52 MB of live heap. A single allocation past 2 GB still stops every target.
rss_limit() {
  case "$1" in
    read_text_fuzz) echo 4096 ;;
    *) echo 2048 ;;
  esac
}
shopt -s nullglob
pids=()
names=()
for bin in "$build"/fuzz/*_fuzz; do
  name=$(basename "$bin")
  corpus="$root/fuzz/corpus/$name"
  work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-fuzz-$name-XXXXXX")
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  # The status is written whatever the fuzzer did: under set -e a failing last command would
  # end the subshell before it, and a crash would go unreported.
  limit=$(max_len "$name")
  ( rc=0; cd "$work" && "$bin" -max_total_time="$seconds" -rss_limit_mb="$(rss_limit "$name")" -malloc_limit_mb=2048 -timeout=10 \
        -max_len="$limit" -print_final_stats=1 "$work" >"$work.log" 2>&1 || rc=$?; echo "$rc" >"$work.status" ) &
  pids+=($!); names+=("$name:$work")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.5; done
done
wait
status=0
for entry in "${names[@]+"${names[@]}"}"; do
  name=${entry%%:*}; work=${entry#*:}
  rc=$(cat "$work.status" 2>/dev/null || echo "no status")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work.log" | grep -o '[0-9]*$' || echo '?')
  if [ "$rc" = 0 ]; then
    echo "fuzz ok   $name: $runs runs in ${seconds}s"
  else
    echo "fuzz FAIL $name (status $rc):"; tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log" "$work.status"
done
[ ${#names[@]} -eq 0 ] && echo "no fuzz targets built"
exit $status
