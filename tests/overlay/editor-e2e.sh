#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor's additions with the real program and real input (xdotool), each row ending in
# Space (or, for the pin, in the pin window) and checked on the PNG's pixels:
#   redo        an arrow, Ctrl+Z, Ctrl+Shift+Z: the same picture as the arrow alone
#   width_key   ] then a pen stroke: 8 pixels thick; [ [ then one: 2 pixels
#   width_wheel the wheel up over the canvas, then a pen stroke: 8 pixels thick
#   snap        under openbox, a window at a known place; W takes it: the PNG is its frame
#   pin         G puts the picture on the screen where it was taken; Esc closes it
#   custom      the custom colour button opens the colour panel on the last custom colour;
#               Return takes it: a box in that colour
#   eyedropper  I, a click on a white window: the next box is white
#   select      V picks a red box, a drag moves it, 5 makes it blue, Delete, Ctrl+Z, Ctrl+Shift+Z,
#               Ctrl+Z: the same picture as a blue box drawn at the new place
#   note        at two pixels per point, with the test fonts: a note of three Vietnamese lines
#               typed with Shift+Return between them; every glyph's ink inside the field while
#               typing; Return, Space: the PNG has the same ink where the field showed it
#   editor-e2e.sh ROW TESSEL_BINARY          (inside tests/support/xvfb-session.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"

row=$1
binary=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-editor-XXXXXX")
wm_pid=
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; rm -rf "$work"' EXIT
TESSEL_STDERR="$work/stderr"
export TESSEL_STDERR
out="$HOME/Pictures/Annotated"

sel=(200 150 900 600)

# Waits for one new quick save after Space and copies it to FILE.
space_to() {
  local file=$1 before=$2 after
  key space
  tessel_wait_window 0 || tessel_fail "$row: Space did not export (the overlay is still open)"
  after=$(tessel_saves_after "$before" 300)
  [ "$after" -eq $((before + 1)) ] || tessel_fail "$row: expected one new quick save, found $((after - before))"
  cp "$out/$(ls -t "$out" | head -n 1)" "$file"
}

# One capture of the selection: the steps given, then Space; the quick save goes to FILE.
capture_to() {
  local file=$1 before s
  shift
  before=$(saves)
  tessel_capture
  tessel_select "${sel[@]}"
  step
  for s in "$@"; do eval "$s"; done
  space_to "$file" "$before"
}

# Pixels of FILE within 10 % of COLOUR, in column X.
column_pixels() {
  "$im" "$1" -alpha off -crop "1x10000+$2+0" +repage -fuzz 10% -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "$diff" = 0 ] || tessel_fail "$row: $diff pixels differ ($3)"
}

red='#ff3b30'
pen_stroke() { key p; drag 300 300 700 300; }

# 6 margin, 8 tools and the select button of 26 and 3 sizes of 22 in wells with 1-point
# rims, 6 spacing each, then the six chips of 22: the custom colour chip follows them.
custom_button() { xdotool mousemove $(($(tessel_toolbar_left) + 466)) $((sel[3] + 8 + 17)) click 1; step; }

xsetroot -solid '#8fa3bf'
tessel_fresh_preferences
# The custom colour chosen in an earlier capture.
[ "$row" = custom ] && printf 'canvas.customColor=#8a2be2\n' >>"${XDG_CONFIG_HOME:-$HOME/.config}/Tessel/Tessel.conf"

if [ "$row" = snap ] || [ "$row" = pin ]; then
  command -v openbox >/dev/null || { echo "skip: openbox is not installed"; exit 0; }
  openbox --sm-disable --startup "touch $work/wm-up" &
  wm_pid=$!
  for ((i = 0; i < 500; i++)); do [ -e "$work/wm-up" ] && break; sleep 0.01; done
  [ -e "$work/wm-up" ] || tessel_fail "openbox did not come up"
fi
tessel_start "$binary"

case "$row" in
redo)
  capture_to "$work/want.png" "drag 300 200 500 300"
  capture_to "$work/got.png" "drag 300 200 500 300" "key ctrl+z" "key ctrl+shift+z"
  same_picture "$work/want.png" "$work/got.png" "redo did not bring the arrow back"
  capture_to "$work/undone.png" "drag 300 200 500 300" "key ctrl+z" "key ctrl+shift+z" "key ctrl+z"
  [ "$(compare -metric AE "$work/want.png" "$work/undone.png" null: 2>&1 || true)" != 0 ] ||
    tessel_fail "$row: undo after redo left the arrow"
  ;;
width_key)
  capture_to "$work/large.png" "key bracketright" pen_stroke
  capture_to "$work/small.png" "key bracketleft" "key bracketleft" pen_stroke
  large=$(column_pixels "$work/large.png" 300 "$red")
  small=$(column_pixels "$work/small.png" 300 "$red")
  [ "$large" -ge 7 ] && [ "$large" -le 9 ] || tessel_fail "$row: the large stroke is $large pixels thick, not 8"
  [ "$small" -ge 1 ] && [ "$small" -le 3 ] || tessel_fail "$row: the small stroke is $small pixels thick, not 2"
  ;;
width_wheel)
  capture_to "$work/large.png" "xdotool mousemove 500 400 click 4" pen_stroke
  large=$(column_pixels "$work/large.png" 300 "$red")
  [ "$large" -ge 7 ] && [ "$large" -le 9 ] || tessel_fail "$row: the stroke after the wheel is $large pixels thick, not 8"
  # The size is kept for the next capture.
  capture_to "$work/again.png" pen_stroke
  again=$(column_pixels "$work/again.png" 300 "$red")
  [ "$again" -ge 7 ] && [ "$again" -le 9 ] || tessel_fail "$row: the next capture forgot the size ($again pixels)"
  ;;
snap)
  xmessage -geometry 300x120+410+260 -title snapped "Tessel snap" &
  wid=
  for ((i = 0; i < 500; i++)); do
    wid=$(xdotool search --name '^snapped$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
    sleep 0.01
  done
  [ -n "$wid" ] || tessel_fail "$row: the test window did not appear"
  sleep 0.3
  read -r l r t b < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  # The client's own area on the root window (xdotool's geometry of a reparented window is off).
  X=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print $4 }')
  Y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ { print $4 }')
  WIDTH=$(xwininfo -id "$wid" | awk '/Width:/ { print $2 }')
  HEIGHT=$(xwininfo -id "$wid" | awk '/Height:/ { print $2 }')
  fx=$((X - l)) fy=$((Y - t)) fw=$((WIDTH + l + r)) fh=$((HEIGHT + t + b))
  import -window root -crop "${fw}x${fh}+${fx}+${fy}" +repage "$work/frame.png"
  before=$(saves)
  tessel_capture
  xdotool mousemove $((X + 20)) $((Y + 20))
  step
  key w
  space_to "$work/got.png" "$before"
  [ "$("$im" "$work/got.png" -format '%wx%h' info:)" = "${fw}x${fh}" ] ||
    tessel_fail "$row: the PNG is $("$im" "$work/got.png" -format '%wx%h' info:), the frame ${fw}x${fh}"
  same_picture "$work/frame.png" "$work/got.png" "the PNG is not the window's frame"
  ;;
pin)
  capture_to "$work/want.png" "drag 300 200 500 300"
  tessel_capture
  tessel_select "${sel[@]}"
  step
  drag 300 200 500 300
  key g
  pin=
  for ((i = 0; i < 500; i++)); do
    pin=$(xdotool search --onlyvisible --classname '^org\.merrow\.tessel$' 2>/dev/null | head -n 1 || true)
    [ -n "$pin" ] && break
    sleep 0.01
  done
  [ -n "$pin" ] || tessel_fail "$row: no pin window"
  sleep 0.4
  import -window root -crop "$((sel[2] - sel[0]))x$((sel[3] - sel[1]))+${sel[0]}+${sel[1]}" +repage "$work/shown.png"
  same_picture "$work/want.png" "$work/shown.png" "the pin does not show the exported pixels where they were taken"
  xdotool windowactivate --sync "$pin" 2>/dev/null || true
  key Escape
  tessel_wait_window 0 || tessel_fail "$row: Esc did not close the pin"
  ;;
custom)
  capture_to "$work/got.png" custom_button "key Return" "drag 400 300 700 500"
  [ "$(pixels_of "$work/got.png" '#8a2be2')" -gt 300 ] || tessel_fail "$row: no box in the custom colour"
  ;;
eyedropper)
  xmessage -geometry 200x80+260+180 -bg white -fg white "  " &
  for ((i = 0; i < 300; i++)); do xdotool search --name '^xmessage$' >/dev/null 2>&1 && break; sleep 0.01; done
  sleep 0.3
  capture_to "$work/got.png" "key i" "xdotool mousemove 300 220 click 1" "key r" "drag 500 350 800 550"
  # The box's stroke, away from the white window: white only if the colour came from it.
  "$im" "$work/got.png" -crop 320x220+290+190 +repage "$work/box.png"
  [ "$(pixels_of "$work/box.png" '#ffffff')" -gt 300 ] || tessel_fail "$row: the box is not in the picked white"
  ;;
select)
  capture_to "$work/want.png" "key 5" "key r" "drag 350 250 550 400"
  capture_to "$work/got.png" "key r" "drag 300 200 500 350" "key v" "drag 400 275 450 325" "key 5" \
    "key Delete" "key ctrl+z" "key ctrl+shift+z" "key ctrl+z"
  same_picture "$work/want.png" "$work/got.png" "the moved, recoloured box is not where and how it should be"
  ;;
note)
  # Screen pixels on a 2880x1800 screen at scale 2: a selection of 700 x 450 points.
  sel=(400 300 1800 1200)
  crop="$((sel[2] - sel[0] - 8))x$((sel[3] - sel[1] - 8))+$((sel[0] + 4))+$((sel[1] + 4))"
  # The red of the text: red less green, whatever the grey under it (field or plate).
  ink_mask() { "$im" "$1" -channel RG -separate +channel -compose MinusSrc -composite -threshold 16% "$2"; }
  # WxH+X+Y of the white parts (in FILE).
  white_box() { "$im" "$1" -format '%@' info:; }
  before=$(saves)
  tessel_capture
  tessel_select "${sel[@]}"
  step
  key t
  xdotool mousemove 600 500 click 1
  step
  xdotool type --delay 40 'Ổ Ẩ Ỗ'
  key shift+Return
  xdotool type --delay 40 'Ẩm ướt'
  key shift+Return
  xdotool type --delay 40 'Ộ Ặ bờ'
  sleep 0.4
  # Three looks at the overlay 0.35 s apart: the blinking caret is off in at least one, and
  # the ink they share is the text's. Looked at again until two rounds agree: a busy machine
  # may still be drawing the last letters typed.
  for round in $(seq 1 10); do
    for k in 1 2 3; do
      import -window root -crop "$crop" +repage "$work/shot$k.png"
      ink_mask "$work/shot$k.png" "$work/ink$k.png"
      sleep 0.35
    done
    "$im" "$work/ink1.png" "$work/ink2.png" "$work/ink3.png" -evaluate-sequence min "$work/typing-ink.png"
    [ "$round" -gt 1 ] && [ "$(compare -metric AE "$work/typing-ink.png" "$work/earlier-ink.png" null: 2>&1 || true)" = 0 ] && break
    cp "$work/typing-ink.png" "$work/earlier-ink.png"
  done
  # The field: the bright pixels (white at 0.9 over the picture).
  "$im" "$work/shot1.png" -channel RGB -separate +channel -evaluate-sequence min -threshold 78% "$work/field.png"
  field=$(white_box "$work/field.png")
  glyphs=$(white_box "$work/typing-ink.png")
  read -r fw fh fx fy < <(echo "$field" | tr 'x+' '  ')
  read -r gw gh gx gy < <(echo "$glyphs" | tr 'x+' '  ')
  echo "field ${fw}x${fh}+${fx}+${fy}, ink ${gw}x${gh}+${gx}+${gy}"
  # Three lines of 24 points (48 pixels) each: the ink spans more than two.
  [ "$gh" -gt 96 ] || tessel_fail "$row: the ink is $gh pixels tall: not three lines"
  [ "$gx" -gt "$fx" ] && [ "$gy" -gt "$fy" ] && [ $((gx + gw)) -lt $((fx + fw)) ] && [ $((gy + gh)) -lt $((fy + fh)) ] ||
    tessel_fail "$row: the glyphs ($glyphs) reach the field's edge ($field): a mark is cut"
  key Return
  space_to "$work/got.png" "$before"
  [ "$("$im" "$work/got.png" -format '%wx%h' info:)" = "1400x900" ] || tessel_fail "$row: the PNG is not 1400x900"
  "$im" "$work/got.png" -crop "$((sel[2] - sel[0] - 8))x$((sel[3] - sel[1] - 8))+4+4" +repage "$work/got-crop.png"
  ink_mask "$work/got-crop.png" "$work/got-ink.png"
  inked=$("$im" "$work/typing-ink.png" -format '%[fx:int(mean*w*h+0.5)]' info:)
  differ=$(compare -metric AE "$work/typing-ink.png" "$work/got-ink.png" null: 2>&1 || true)
  echo "ink pixels $inked, differing in the PNG $differ"
  [ "$differ" -le $((inked / 50)) ] ||
    tessel_fail "$row: $differ of $inked ink pixels differ between the field and the PNG ($(white_box "$work/got-ink.png") against $glyphs)"
  ;;
*)
  echo "unknown row $row" >&2
  exit 2
  ;;
esac
echo "ok: $row"
tessel_stop
