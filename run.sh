#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program as users run it (build-release/, without the
# tests and their hooks) and starts Tessel on the current display. With no display it runs
# the self-check on a virtual 1440x900 screen and says where the PNG went.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-deps.sh"
"$root/scripts/build.sh" --release
tessel="$root/build-release/tessel"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$tessel" "$@"
fi

echo "No display is available: running the self-check on a virtual 1440x900 screen."
out=$(mktemp -d "${TMPDIR:-/tmp}/tessel-selfcheck-XXXXXX")
status=0
"$root/tests/support/xvfb-session.sh" --env "TESSEL_KEEP_OUTPUT=$out" -- \
  bash -c 'export XDG_PICTURES_DIR="$TESSEL_KEEP_OUTPUT"; mkdir -p "$XDG_CONFIG_HOME";
           printf "XDG_PICTURES_DIR=\"%s\"\n" "$TESSEL_KEEP_OUTPUT" > "$XDG_CONFIG_HOME/user-dirs.dirs";
           exec "$0" --selftest' "$tessel" || status=$?
png=$(find "$out" -name '*.png' -print -quit 2>/dev/null || true)
if [ -n "$png" ]; then
  echo "The annotated PNG is at: $png"
else
  echo "No PNG was saved (self-check status $status)."
fi
exit $status
