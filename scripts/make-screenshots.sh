#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's screenshots from the real program on a virtual screen:
#   docs/overlay.png   the capture overlay held by the self-check (TSEL_HOLD) over a sample desktop
#   docs/settings.png  the settings window
# Usage: scripts/make-screenshots.sh [BUILD_DIR]   (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
[ -x "$build/tessel" ] || { echo "build Tessel first (./test.sh or scripts/build.sh)" >&2; exit 1; }
export TESSEL="$build/tessel" OUT="$root/docs"

"$root/tests/support/xvfb-session.sh" -- bash -euo pipefail -c '
  work=$(mktemp -d)
  # A sample desktop: a document-like page on a soft gradient, so the marks have something to mark.
  convert -size 1440x900 gradient:"#dfe6f3"-"#aab8d6" \
    -fill white -draw "roundrectangle 250,90 1190,820 14,14" \
    -fill "#2b3bff" -font DejaVu-Sans-Bold -pointsize 34 -annotate +300+170 "Báo cáo quý IV" \
    -fill "#333333" -font DejaVu-Sans -pointsize 20 \
    -annotate +300+230 "Doanh thu tăng 18% so với cùng kỳ, chi phí vận hành giảm 6%." \
    -annotate +300+270 "Tài khoản ngân hàng: 0123 4567 8901 — chỉ dùng nội bộ." \
    -annotate +300+310 "Liên hệ: nguyen.van.a@example.com · 0901 234 567" \
    -fill "#e8ecf5" -draw "rectangle 300,360 1140,760" \
    -fill "#34c759" -draw "rectangle 360,600 440,740" -fill "#007aff" -draw "rectangle 480,520 560,740" \
    -fill "#ff9500" -draw "rectangle 600,450 680,740" -fill "#ff3b30" -draw "rectangle 720,400 800,740" \
    "$work/desk.png"
  display -geometry +0+0 -backdrop "$work/desk.png" & desk=$!
  sleep 1.5
  mkdir -p "$XDG_CONFIG_HOME"
  TSEL_HOLD=1 "$TESSEL" --selftest >/dev/null & hold=$!
  sleep 3
  import -window root "$OUT/overlay.png"
  kill $hold || true; wait $hold 2>/dev/null || true

  "$TESSEL" --show settings & app=$!
  id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^Tessel · Cài đặt nâng cao$" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  sleep 1
  import -window "$id" "$OUT/settings.png"
  kill $app || true; kill $desk || true
  rm -rf "$work"
'
echo "wrote $OUT/overlay.png and $OUT/settings.png"
