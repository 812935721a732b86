#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The recogniser's figures on two cores, as CI has them, paired with the tesseract command
# in the same run:
#   bench/ocr/run.sh [BUILD_DIR] [ocr_bench arguments]   e.g. bench/ocr/run.sh build --corpus
#   bench/ocr/run.sh build --memory                      the resident size over 30 reads
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
cmake --build "$build" --target ocr_bench >/dev/null
exec taskset -c 0,1 "$build/bench/ocr/ocr_bench" "$@"
