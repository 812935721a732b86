#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: unit tests
# offscreen, end-to-end tests under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"
