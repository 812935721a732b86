#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the screen-grab benchmark, each size on a virtual X server of that size, and prints
# each median beside the memcpy of the same bytes.   bench/capture/run.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/capture-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
for size in 1440x900 3840x2160; do
  xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" \
    "$build/bench/capture/capture_bench" --benchmark_filter="/$size/" --benchmark_repetitions=15 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
    --benchmark_out="$tmp/$size.json" --benchmark_out_format=json
done
python3 - "$tmp" <<'PY'
import json, pathlib, sys
median = {}
for f in pathlib.Path(sys.argv[1]).glob("*.json"):
    for r in json.load(open(f))["benchmarks"]:
        if r.get("aggregate_name") == "median":
            median[r["run_name"].removesuffix("/real_time")] = r["real_time"]
print("\nmedian ms, and ratio to memcpy of the same bytes")
for size in ("1440x900", "3840x2160"):
    floor = median[f"memcpy/{size}"]
    for kind in ("capture", "reused_shm", "shm_alpha", "get_image", "fresh_shm", "memcpy"):
        t = median[f"{kind}/{size}"]
        print(f"  {size:>9}  {kind:<10} {t:8.3f} ms  {t / floor:5.2f}x")
PY
