#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the keys go: the real program on an X server, driven by real input (xdotool). Each
# row does one ordinary thing that could take the keyboard away from the capture (a click on
# the dimmed area, on a swatch while typing a note, on the toolbar's empty part, a right click
# inside the selection, Tab, Shift+Tab), then goes on with keys and ends with Space. The
# quick save and the clipboard must both hold exactly the picture that the same marks give
# when made without the disturbing step, in the same run.
#   overlay-keys-e2e.sh ROW TESSEL_BINARY          (inside tests/support/xvfb-session.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"

row=$1
binary=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-keys-XXXXXX")
trap 'rm -rf "$work"' EXIT
TESSEL_STDERR="$work/stderr"
TESSEL_FAIL_SHOT="${TESSEL_KEYS_SHOTS:+$TESSEL_KEYS_SHOTS/$row-fail.png}"
export TESSEL_STDERR TESSEL_FAIL_SHOT
out="$HOME/Pictures/Annotated"

# The selection (screen pixels) and the marks inside it.
sel=(200 150 900 600)
note_at=(300 300)

type_text() { xdotool type --delay 40 "$1"; step; }
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; step; }

# Keys and mouse for the marks every row ends with.
blue_box() { key r; key 5; drag 420 380 640 520; }
an_arrow() { drag 300 200 420 260; }
open_note() { key t; click "${note_at[@]}"; }

toolbar_top() { echo $((sel[3] + 8)); }
# Swatch I (0-5) and the gap between the tool and the size segments, measured from the
# toolbar's left edge: 6 margin, 8 tools and the select button of 26 in a well with a 1-point rim, 6 spacing,
# 3 sizes of 22 in a well, 6 spacing.
swatch() { click $(($(tessel_toolbar_left) + 323 + $1 * 22 + 11)) $(($(toolbar_top) + 17)); }
toolbar_gap() { click $(($(tessel_toolbar_left) + 245)) $(($(toolbar_top) + 17)); }

# One capture: select, run the given steps, Space; the new quick save is copied to FILE, and
# the clipboard must hold the same picture.
capture_to() {
  local file=$1 before after new
  shift
  before=$(saves)
  tessel_capture
  tessel_select "${sel[@]}"
  step
  local s
  for s in "$@"; do eval "$s"; done
  key space
  tessel_wait_window 0 || tessel_fail "$row: Space did not export (the overlay is still open)"
  after=$(tessel_saves_after "$before" 1000)
  [ "$after" -eq $((before + 1)) ] || tessel_fail "$row: expected one new quick save, found $((after - before))"
  new=$(ls -t "$out" | head -n 1)
  cp "$out/$new" "$file"
  xclip -selection clipboard -t image/png -o >"$file.clip" 2>/dev/null || tessel_fail "$row: no PNG on the clipboard"
  [ "$("$im" "$file.clip" -format '%wx%h' info:)" = "$((sel[2] - sel[0]))x$((sel[3] - sel[1]))" ] ||
    tessel_fail "$row: the clipboard's picture is not the selection's size"
  [ "$(compare -metric AE "$file" "$file.clip" null: 2>&1)" = 0 ] ||
    tessel_fail "$row: the clipboard's picture differs from the saved one"
}

same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" "$work/diff.png" 2>&1 || true)
  [ "$diff" = 0 ] || {
    [ -n "${TESSEL_KEYS_SHOTS:-}" ] && cp "$1" "$TESSEL_KEYS_SHOTS/$row-expected.png" && cp "$2" "$TESSEL_KEYS_SHOTS/$row-got.png"
    tessel_fail "$row: $diff pixels differ from the picture made without the disturbing step"
  }
}

# A frozen screen of one colour, so the toolbar can be found on it.
xsetroot -solid '#8fa3bf'
tessel_fresh_preferences
tessel_start "$binary"

case "$row" in
dimmed_click)
  # A click on the dimmed area outside the selection, then a tool letter and a digit.
  capture_to "$work/want.png" an_arrow blue_box
  capture_to "$work/got.png" an_arrow "click 100 80" blue_box
  ;;
swatch_while_typing)
  # The green swatch clicked halfway through a note: one note, all its text, green.
  capture_to "$work/want.png" "key 4" open_note "type_text abcd" "key Return" blue_box
  capture_to "$work/got.png" open_note "type_text ab" "swatch 3" "type_text cd" "key Return" blue_box
  [ "$(pixels_of "$work/got.png" '#34c759')" -gt 20 ] || tessel_fail "$row: the note is not green"
  ;;
tab)
  # Tab in the note and on the canvas moves nothing and types nothing.
  capture_to "$work/want.png" open_note "type_text abcd" "key Return" blue_box
  capture_to "$work/got.png" open_note "type_text ab" "key Tab" "type_text cd" "key Return" "key Tab" blue_box
  ;;
shift_tab)
  capture_to "$work/want.png" open_note "type_text abcd" "key Return" blue_box
  capture_to "$work/got.png" open_note "type_text ab" "key shift+Tab" "type_text cd" "key Return" "key shift+Tab" blue_box
  ;;
toolbar_empty)
  # A click between the toolbar's segments.
  capture_to "$work/want.png" an_arrow blue_box
  capture_to "$work/got.png" an_arrow toolbar_gap blue_box
  ;;
right_click_inside)
  # A right click inside the selection neither closes the capture nor takes the keys.
  capture_to "$work/want.png" an_arrow blue_box
  capture_to "$work/got.png" an_arrow "click 500 300 3" blue_box
  ;;
*)
  echo "unknown row $row" >&2
  exit 2
  ;;
esac

same_picture "$work/want.png" "$work/got.png"
[ "$(pixels_of "$work/got.png" '#007aff')" -gt 300 ] || tessel_fail "$row: no blue box in the picture"
echo "ok: $row"
tessel_stop
