#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Captures the PNG writer's real-program samples (bench/canvas/samples/*.png) on a virtual X
# server: a terminal with text (xterm), a text editor with source code (FeatherPad), Tessel's
# own settings window, and a photograph in an image viewer (ImageMagick's display). Run it
# once after a change of what the samples should show; the benchmarks read the committed
# files. Needs xterm, featherpad, imagemagick, xdotool and lomiri-wallpapers-16.04 (the
# photograph), listed in scripts/debian-test-packages.txt.
#   bench/canvas/capture-samples.sh [BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build}"
[ -x "$build/tessel" ] || { echo "build Tessel first (cmake --build build)" >&2; exit 1; }
photo=/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg
for tool in xterm featherpad display import xdotool; do
  command -v "$tool" >/dev/null || { echo "capture-samples: $tool is missing (scripts/debian-test-packages.txt)" >&2; exit 1; }
done
[ -r "$photo" ] || { echo "capture-samples: $photo is missing (lomiri-wallpapers-16.04)" >&2; exit 1; }
export TESSEL="$build/tessel" OUT="$root/bench/canvas/samples" SRC="$root" PHOTO="$photo"
mkdir -p "$OUT"

"$root/tests/support/xvfb-session.sh" --screen 1280x800x24 -- bash -euo pipefail -c '
  # The window whose title matches $1, once it is on the screen.
  window() {
    local id=""
    for _ in $(seq 150); do
      id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
      sleep 0.1
    done
    [ -n "$id" ] || { echo "capture-samples: no window \"$1\"" >&2; exit 1; }
    echo "$id"
  }
  shot() { sleep 1.5; import -window "$1" "PNG24:$OUT/$2.png"; kill "$3" 2>/dev/null || true; wait "$3" 2>/dev/null || true; }

  cd "$SRC"
  xterm -T sample-terminal -fa "DejaVu Sans Mono" -fs 10 -geometry 132x46+0+0 -bg "#1e1e1e" -fg "#d0d0d0" \
    -e sh -c "ls -l --color=always /usr/bin | head -16; grep -n --color=always -i -e png -e prefs src/export/*.cpp | cut -c1-130 | head -28; sleep 60" & pid=$!
  shot "$(window sample-terminal)" terminal $pid

  featherpad --standalone "$SRC/src/export/PngEncoder.cpp" & pid=$!
  id=$(window PngEncoder.cpp)
  xdotool windowsize "$id" 1100 760
  shot "$id" editor $pid

  "$TESSEL" --show settings & pid=$!
  shot "$(window "^Tessel · ")" settings $pid

  display -title sample-photo -geometry 880x600+0+0 -resize 880x600 "$PHOTO" & pid=$!
  shot "$(window sample-photo)" photo $pid
'
ls -l "$OUT"
