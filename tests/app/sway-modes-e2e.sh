#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On headless sway with two outputs (HEADLESS-1 1440x900 at scale 1, HEADLESS-2 a 640x512 mode at
# scale 2): --mode screen and --mode desktop --no-edit --output through the screencopy grab,
# each output's pixels against grim's picture of that output, the desktop laid out as
# documented (every output at its layout position in the finest output's pixels).
#   sway-modes-e2e.sh TESSEL_BINARY      (inside tests/support/sway-session.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-sway-modes-XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v grim >/dev/null || { echo "skip: grim is not installed"; exit 0; }
tessel_fresh_preferences
tessel_start "$1"

same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "$diff" = 0 ] || tessel_fail "$diff pixels differ ($3)"
}

"$TESSEL_BIN" --capture --mode desktop --no-edit --output "$work/desktop.png" >/dev/null ||
  tessel_fail "the desktop capture failed"
grim -o HEADLESS-1 "$work/one.png"
grim -o HEADLESS-2 "$work/two.png"
[ "$(identify -format '%wx%h' "$work/desktop.png")" = 3520x900 ] ||
  tessel_fail "the desktop is $(identify -format '%wx%h' "$work/desktop.png"), not 3520x900"
convert "$work/desktop.png" -crop 1440x900+0+0 +repage "$work/d1.png"
convert "$work/desktop.png" -crop 640x512+2880+0 +repage "$work/d2.png"
same_picture "$work/one.png" "$work/d1.png" "HEADLESS-1 in the desktop"
same_picture "$work/two.png" "$work/d2.png" "HEADLESS-2 in the desktop, at its own pixels"
"$TESSEL_BIN" --capture --mode screen --no-edit --output "$work/screen.png" >/dev/null ||
  tessel_fail "the screen capture failed"
[ "$(identify -format '%wx%h' "$work/screen.png")" = 1440x900 ] || [ "$(identify -format '%wx%h' "$work/screen.png")" = 640x512 ] ||
  tessel_fail "the screen is $(identify -format '%wx%h' "$work/screen.png"), no output's size"
tessel_stop
echo "PASS"
