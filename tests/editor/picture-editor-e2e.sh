#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor window with the real program and real input (xdotool):
#   file   `tessel --edit shot.png` asks the running Tessel; an arrow, Space: the new quick
#          save is the picture with the arrow where the pointer drew it (nothing changed
#          outside it), shot.png is untouched, and the new file heads the recent captures
#   zoom   the same at 50 % (Ctrl+0, Ctrl+minus twice): the arrow lands on the picture's
#          pixels under the pointer, drawn from half as many screen pixels
#   stdin  `tessel --edit - < shot.png` with no Tessel running starts one; Space without
#          marks: the quick save is the picture itself
#   bad    a missing file, a text file, a cut PNG and a PNG announcing 900 megapixels: exit
#          status 2 and one line on stderr each; over the bus, Edit answers named errors
#   picture-editor-e2e.sh ROW TESSEL_BINARY          (inside tests/support/xvfb-session.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"

row=$1
binary=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-picture-editor-XXXXXX")
trap 'rm -rf "$work"' EXIT
TESSEL_STDERR="$work/stderr"
export TESSEL_STDERR
out="$HOME/Pictures/Annotated"
shot="$work/shot.png"
red='#ff3b30'

tessel_fresh_preferences
# No red in it: every red pixel of the export is the arrow's.
"$im" -size 600x400 gradient:'#2050a0-#30c080' -depth 8 "PNG24:$shot"
original=$(sha256sum <"$shot")

# The canvas's top-left corner on the screen and the zoom, from the editor's newest line.
editor_shown() {
  local before=$1 line
  tessel_wait_log "editor shown: canvas at " "$before" 10 || tessel_fail "$row: no editor window"
  line=$(grep -F "editor shown: canvas at " "$TESSEL_LOG" | tail -n 1)
  read -r canvas_x canvas_y zoom < <(echo "$line" | sed 's/.*canvas at \(-\?[0-9]*\),\(-\?[0-9]*\) zoom \([0-9]*\)%.*/\1 \2 \3/')
}

# The one new quick save after Space, copied to FILE.
space_to() {
  local file=$1 before after
  before=$(saves)
  key space
  after=$(tessel_saves_after "$before" 300)
  [ "$after" -eq $((before + 1)) ] || tessel_fail "$row: expected one new quick save, found $((after - before))"
  tessel_wait_window 0 || tessel_fail "$row: the editor stayed open after Space"
  cp "$out/$(ls -t "$out" | head -n 1)" "$file"
}

# An arrow from picture pixel (100,100) to (300,200), drawn with the pointer at zoom $zoom;
# the export equals the picture outside the arrow's box, and its head is red at (300,200).
arrow_check() {
  local x1 y1 x2 y2 box
  x1=$((canvas_x + 100 * zoom / 100)) y1=$((canvas_y + 100 * zoom / 100))
  x2=$((canvas_x + 300 * zoom / 100)) y2=$((canvas_y + 200 * zoom / 100))
  drag "$x1" "$y1" "$x2" "$y2"
  space_to "$work/out.png"
  [ "$("$im" identify -format %wx%h "$work/out.png" 2>/dev/null || identify -format %wx%h "$work/out.png")" = 600x400 ] ||
    tessel_fail "$row: the export is not at the picture's own size"
  # Where the export differs from the picture: inside the arrow's stroke and head.
  box=$("$im" "$shot" "$work/out.png" -compose difference -composite -colorspace gray -threshold 0 -format '%@' info:)
  read -r w h x y < <(echo "$box" | sed 's/\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)/\1 \2 \3 \4/')
  [ "$x" -ge 85 ] && [ "$y" -ge 85 ] && [ $((x + w)) -le 315 ] && [ $((y + h)) -le 215 ] ||
    tessel_fail "$row: the export differs from the picture at $box, outside the arrow from (100,100) to (300,200)"
  [ "$w" -ge 190 ] && [ "$h" -ge 90 ] || tessel_fail "$row: the arrow's marks cover only $box"
  "$im" "$work/out.png" -crop 14x14+288+188 +repage "$work/head.png"
  [ "$(pixels_of "$work/head.png" "$red")" -ge 20 ] ||
    tessel_fail "$row: no red arrow head at (300,200)"
  [ "$(sha256sum <"$shot")" = "$original" ] || tessel_fail "$row: the original file changed"
}

case "$row" in
file | zoom)
  tessel_start "$binary"
  before=$(tessel_log_count "editor shown: canvas at ")
  "$binary" --edit "$shot" || tessel_fail "$row: tessel --edit exited with $?"
  editor_shown "$before"
  xdotool search --name '^shot\.png — Tessel$' >/dev/null || tessel_fail "$row: no window titled 'shot.png — Tessel'"
  [ "$zoom" = 100 ] || tessel_fail "$row: a 600x400 picture opened at $zoom %, not at its own size"
  if [ "$row" = zoom ]; then
    before=$(tessel_log_count "editor shown: canvas at ")
    key ctrl+0 ctrl+minus ctrl+minus
    tessel_wait_log "zoom 50%" 0 10 || tessel_fail "$row: Ctrl+minus twice did not reach 50 %"
    editor_shown "$before"
  fi
  arrow_check
  # The new file heads the tray's recent captures.
  saved=$(ls -t "$out" | head -n 1)
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["files"][0] != sys.argv[2])' \
    "${XDG_DATA_HOME:-$HOME/.local/share}/Tessel/recent-captures.json" "$out/$saved" ||
    tessel_fail "$row: $saved is not first in the recent captures"
  tessel_stop
  ;;
stdin)
  before=$(tessel_log_count "editor shown: canvas at ")
  # tessel_start, with the picture on standard input (a job in the background reads
  # /dev/null unless told otherwise).
  TESSEL_BIN=$binary
  "$binary" --edit - <"$shot" >>"$TESSEL_STDERR" 2>&1 &
  TESSEL_PID=$!
  editor_shown "$before"
  space_to "$work/out.png"
  diff=$(compare -metric AE "$shot" "$work/out.png" null: 2>&1 || true)
  [ "$diff" = 0 ] || tessel_fail "$row: the export differs from the picture read from standard input in $diff pixels"
  tessel_stop
  ;;
bad)
  printf 'not a picture\n' >"$work/notes.png"
  head -c 700 "$shot" >"$work/cut.png"
  python3 - "$work/huge.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
header = struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0)
with open(sys.argv[1], "wb") as f:
    # Rows of nothing: the size is all the header has to say.
    body = chunk(b"IDAT", zlib.compress(b"\0" * 64))
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + body + chunk(b"IEND", b""))
PY
  # file | what the line says
  while IFS='|' read -r file reason; do
    status=0
    "$binary" --edit "$work/$file" 2>"$work/err" || status=$?
    [ "$status" = 2 ] || tessel_fail "$row: --edit $file exited with $status, not 2"
    [ "$(wc -l <"$work/err")" = 1 ] || tessel_fail "$row: --edit $file wrote $(wc -l <"$work/err") lines: $(cat "$work/err")"
    grep -q -F "tessel: $work/$file: $reason" "$work/err" || tessel_fail "$row: --edit $file said: $(cat "$work/err")"
  done <<'CASES'
missing.png|no such file
notes.png|not a readable image
cut.png|not a readable image
huge.png|the image is 30000x30000 pixels
CASES
  # A bus caller gets named errors, and the instance stays.
  tessel_start "$binary"
  call() {
    dbus-send --session --print-reply --dest=org.merrow.tessel /org/merrow/tessel org.merrow.tessel.Edit "string:$1" 2>&1 || true
  }
  call "$work/notes.png" | grep -q 'org.merrow.tessel.Error.BadImage' || tessel_fail "$row: Edit of a text file: $(call "$work/notes.png")"
  call "shot.png" | grep -q 'org.merrow.tessel.Error.RelativePath' || tessel_fail "$row: Edit of a relative path: $(call shot.png)"
  tessel_alive || tessel_fail "$row: the instance went away"
  tessel_stop
  ;;
*)
  echo "unknown row $row" >&2
  exit 2
  ;;
esac
echo "PASS $row"
