# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for tests that drive the real program on an X server with real input (xdotool).
# Source it inside an X session (tests/support/xvfb-session.sh): tessel_start BINARY, then
# tessel_capture, tessel_select, tessel_marks, tessel_wait_closed, tessel_stop.
# Every helper fails with a line on stderr instead of waiting for ever.
# For scripts that check pictures: step, key, drag (input, each followed by a pause for the
# program to take it; a script's steps are strings of them, run with eval), saves and
# tessel_saves_after (the quick saves in $out), pixels_of, and $im (ImageMagick's convert).

TESSEL_LOG="${XDG_STATE_HOME:-$HOME/.local/state}/Tessel/Tessel.log"

tessel_fail() {
  echo "FAIL: $*" >&2
  # What the screen showed, for a look afterwards.
  if [ -n "${TESSEL_FAIL_SHOT:-}" ]; then
    import -window root "$TESSEL_FAIL_SHOT" 2>/dev/null && echo "screen: $TESSEL_FAIL_SHOT" >&2
  fi
  if [ -f "$TESSEL_LOG" ]; then
    echo "--- last log lines:" >&2
    tail -n 8 "$TESSEL_LOG" >&2
  fi
  exit 1
}

# Lines of the log that contain TEXT.
tessel_log_count() {
  [ -f "$TESSEL_LOG" ] || { echo 0; return; }
  grep -c -F -- "$1" "$TESSEL_LOG" || true
}

# Waits until the log holds more than COUNT lines with TEXT; false after SECONDS.
tessel_wait_log() {
  local text=$1 count=$2 seconds=${3:-10} i
  for ((i = 0; i < seconds * 100; i++)); do
    [ "$(tessel_log_count "$text")" -gt "$count" ] && return 0
    sleep 0.01
  done
  return 1
}

# Marks the terms as seen in a preferences file of nothing else.
tessel_fresh_preferences() {
  local conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tessel/Tessel.conf"
  mkdir -p "$(dirname "$conf")"
  printf '[General]\n' >"$conf"
  tessel_seed_terms_seen
}

tessel_alive() {
  kill -0 "$TESSEL_PID" 2>/dev/null
}

# Marks the current terms as seen, so their notice does not open over the overlay 1.5 s after
# start (without a window manager it would take the keyboard). Keeps other preferences.
tessel_seed_terms_seen() {
  local here version conf
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  version=$(sed -n 's/.*termsVersion = "\(.*\)";.*/\1/p' "$here/../../src/windows/Legal.h")
  [ -n "$version" ] || tessel_fail "termsVersion not found in src/windows/Legal.h"
  conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tessel/Tessel.conf"
  mkdir -p "$(dirname "$conf")"
  [ -f "$conf" ] || printf '[General]\n' >"$conf"
  printf 'legal.seenVersion=%s\n' "$version" >>"$conf"
}

# Starts the program in the background and waits for its ready line. TESSEL_START_ENV, an
# array of NAME=VALUE, changes the program's environment only.
# TESSEL_START_WRAP, an array, goes before the program (a command that runs it). Waits for a
# new ready line, so the program can be started again in the same session.
tessel_start() {
  local before
  TESSEL_BIN=$1
  shift
  before=$(tessel_log_count "ready, screen recording granted=")
  env ${TESSEL_START_ENV[@]+"${TESSEL_START_ENV[@]}"} ${TESSEL_START_WRAP[@]+"${TESSEL_START_WRAP[@]}"} \
    "$TESSEL_BIN" "$@" >>"${TESSEL_STDERR:-/dev/null}" 2>&1 &
  TESSEL_PID=$!
  tessel_wait_log "ready, screen recording granted=" "$before" 20 || tessel_fail "no ready line within 20 s"
}

# One capture through the cross-process request; waits for the overlay's log line and for its
# window to be on screen.
tessel_capture() {
  local before
  before=$(tessel_log_count "overlay on screen after ")
  "$TESSEL_BIN" --capture || tessel_fail "tessel --capture failed"
  tessel_wait_log "overlay on screen after " "$before" 10 ||
    tessel_fail "no overlay within 10 s of 'tessel --capture' (is the overlay in this build?)"
  tessel_wait_window 1 || tessel_fail "the overlay window is not visible"
}

# Visible windows of the program.
tessel_windows() {
  xdotool search --onlyvisible --classname '^org\.merrow\.tessel$' 2>/dev/null | wc -l
}

# Waits until the program shows (1) or does not show (0) a window.
tessel_wait_window() {
  local want=$1 i n
  for ((i = 0; i < 1000; i++)); do
    n=$(tessel_windows)
    if [ "$want" = 1 ] && [ "$n" -gt 0 ]; then return 0; fi
    if [ "$want" = 0 ] && [ "$n" -eq 0 ]; then return 0; fi
    sleep 0.01
  done
  return 1
}

tessel_wait_closed() {
  tessel_wait_window 0 || tessel_fail "the overlay did not close"
}

# Drags out a selection from X1,Y1 to X2,Y2 (screen pixels).
tessel_select() {
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) \
    mousemove "$3" "$4" mouseup 1
}

# COUNT arrows (the tool a new selection starts with) inside the selection whose top-left
# corner is X,Y, well clear of its resize handles.
tessel_marks() {
  local count=$1 x=$2 y=$3 args=() k
  for ((k = 0; k < count; k++)); do
    args+=(mousemove $((x + 50 + k * 25)) $((y + 50)) mousedown 1
           mousemove $((x + 55 + k * 25)) $((y + 90)) mousemove $((x + 60 + k * 25)) $((y + 150)) mouseup 1)
  done
  xdotool "${args[@]}"
}

# Resident memory in kB, open descriptors, and SHM segments the program created.
tessel_rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$TESSEL_PID/status"; }
# Private anonymous resident memory in kB (heap and anonymous mappings; no file or shared pages).
tessel_anon() { awk '/^Anonymous:/ { print $2 }' "/proc/$TESSEL_PID/smaps_rollup"; }
tessel_fds() { ls "/proc/$TESSEL_PID/fd" | wc -l; }
tessel_threads() { ls "/proc/$TESSEL_PID/task" | wc -l; }
# What each open descriptor is, one per line, sorted (to show what a leak holds).
tessel_fd_list() {
  local fd
  for fd in /proc/"$TESSEL_PID"/fd/*; do readlink "$fd" || true; done | sed 's/[0-9]\+/N/g' | sort
}
tessel_shm() { ipcs -m -p | awk -v p="$TESSEL_PID" '$3 == p' | wc -l; }

# SIGNAL (default TERM), then the exit status within SECONDS (default 10); fails when it
# does not end.
tessel_stop() {
  local seconds=${1:-10} signal=${2:-TERM} i
  kill -"$signal" "$TESSEL_PID" 2>/dev/null || tessel_fail "the program was gone before the end"
  for ((i = 0; i < seconds * 100; i++)); do
    tessel_alive || break
    sleep 0.01
  done
  if tessel_alive; then
    kill -KILL "$TESSEL_PID"
    tessel_fail "the program did not end within $seconds s of SIG$signal"
  fi
  wait "$TESSEL_PID"
}

# The annotation toolbar's left edge on screen, for a selection sel=(x1 y1 x2 y2) with the
# toolbar 8 below it, right-aligned: where its row first has 60 pixels in a row that differ
# from the dimmed screen at the left (a guide line, one pixel wide, is not the toolbar).
# Screenshots go to $work, read with $im (ImageMagick's convert); $row names the case.
# Asked again until the toolbar is on screen: a busy machine paints it later, and a click
# measured on a screen without it lands on the backdrop (Return then opens Save as).
tessel_toolbar_left() {
  local y=$((sel[3] + 8 + 17)) x i
  for ((i = 0; i < 100; i++)); do
    import -window root "$work/screen.png"
    x=$("$im" "$work/screen.png" -crop "${sel[2]}x1+0+$y" +repage txt:- | awk -F'[,:]' '
      NR == 2 { bg = $0; sub(/^[^#]*#/, "", bg); sub(/ .*/, "", bg) }
      NR > 2 { c = $0; sub(/^[^#]*#/, "", c); sub(/ .*/, "", c)
               if (c == bg) run = 0; else if (run++ == 0) start = $1
               if (run >= 60) { print start; exit } }' || true)
    [ -n "$x" ] && { echo "$x"; return; }
    sleep 0.1
  done
  tessel_fail "$row: the toolbar is not on screen"
}

# ImageMagick itself, whatever stands first on the PATH under that name.
im=/usr/bin/convert
[ -x "$im" ] || im=convert

step() { sleep 0.15; }
key() { xdotool key --delay 40 "$@"; step; }
# From X1,Y1 to X2,Y2 with the left button down.
drag() { xdotool mousemove "$1" "$2" mousedown 1 mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) mousemove "$3" "$4" mouseup 1; step; }

# How many quick saves the folder $out holds.
saves() { { ls "$out" 2>/dev/null || true; } | wc -l; }

# Waits up to TRIES x 10 ms for more quick saves than BEFORE; prints how many there are then.
tessel_saves_after() {
  local before=$1 tries=$2 after=0 i
  for ((i = 0; i < tries; i++)); do
    after=$(saves)
    [ "$after" -gt "$before" ] && break
    sleep 0.01
  done
  echo "$after"
}

# Pixels of FILE within 10 % of COLOUR.
pixels_of() {
  "$im" "$1" -alpha off -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}
