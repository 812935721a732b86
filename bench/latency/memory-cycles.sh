#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory of the idle program before and after captures, beside Flameshot's idle
# daemon, measured from outside with real X input (xdotool) in the running X session
# (tests/support/xvfb-session.sh). Appends samples to a results file in the probe's format
# (config, metric, run, MiB), so `latency-probe report` summarises them with the rest:
#   rss.tessel.fresh        idle after start (the launch's deferred work done)
#   rss.tessel.first        idle SETTLE s after the first of those (what a first capture reads
#                           in once: the painting code, fonts, the sound library)
#   rss.tessel.anon.fresh   the private anonymous part of rss.tessel.fresh (heap, buffers)
#   rss.tessel.anon.cycles10  the same after the 10 cycles
#   rss.tessel.cycles10     idle SETTLE s after 10 × (capture → selection → Space)
#   rss.tessel.marks        idle SETTLE s after MARKED × (capture → selection → 10 arrows → Space)
#   rss.tessel.marks.late   the same LATE s later
#   rss.tessel.clipboard    the PNG offered on the clipboard then (what may stay resident)
#   rss.flameshot.idle      Flameshot's daemon, idle after start
#   memory-cycles.sh TESSEL CONFIG RESULTS [MARKED] [SETTLE] [LATE] [RUN]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/support/tessel-driver.sh"

binary=$1
config=$2
results=$3
marked=${4:-200}
settle=${5:-2}
late=${6:-0}
run=${7:-0}

mib() { awk -v kb="$1" 'BEGIN { printf "%.3f", kb / 1024 }'; }
row() { printf '%s\t%s\t%d\t%s\n' "$config" "$1" "$run" "$2" >>"$results"; }
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

# One capture → selection (5 %–95 % of the screen) → MARKS arrows → Space, until the
# overlay has closed and the quick save is written.
cycle() {
  local marks=$1 x=$((width / 20)) y=$((height / 20))
  tessel_capture
  tessel_select "$x" "$y" $((width - x)) $((height - y))
  [ "$marks" -gt 0 ] && tessel_marks "$marks" "$x" "$y"
  xdotool key space
  tessel_wait_closed
}

if command -v flameshot >/dev/null 2>&1; then
  flameshot >/dev/null 2>&1 &
  peer=$!
  sleep 3
  if kill -0 "$peer" 2>/dev/null; then
    row rss.flameshot.idle "$(mib "$(awk '/^VmRSS:/ { print $2 }' "/proc/$peer/status")")"
  fi
  kill "$peer" 2>/dev/null || true
  wait "$peer" 2>/dev/null || true
fi

tessel_seed_terms_seen
tessel_start "$binary"
sleep 2
row rss.tessel.fresh "$(mib "$(tessel_rss)")"
row rss.tessel.anon.fresh "$(mib "$(tessel_anon)")"

cycle 0
sleep "$settle"
row rss.tessel.first "$(mib "$(tessel_rss)")"
for ((n = 1; n < 10; n++)); do cycle 0; done
sleep "$settle"
row rss.tessel.cycles10 "$(mib "$(tessel_rss)")"
row rss.tessel.anon.cycles10 "$(mib "$(tessel_anon)")"

if [ "$marked" -gt 0 ]; then
  for ((n = 0; n < marked; n++)); do cycle 10; done
  sleep "$settle"
  row rss.tessel.marks "$(mib "$(tessel_rss)")"
  if [ "$late" -gt 0 ]; then
    sleep "$late"
    row rss.tessel.marks.late "$(mib "$(tessel_rss)")"
  fi
fi
png=$(xclip -selection clipboard -t image/png -o 2>/dev/null | wc -c || echo 0)
row rss.tessel.clipboard "$(mib $((png / 1024)))"
tessel_stop
