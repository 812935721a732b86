#!/usr/bin/env bash
# Fault tests: the real program on an X server, driven by `tessel --capture` and xdotool,
# while something around it breaks. Each case prints what it saw.
#   faults.sh CASE TESSEL_BINARY        (inside tests/support/xvfb-session.sh)
# Cases that need mounts run in a private mount namespace as root and are skipped (77)
# otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"

case_name=$1
binary=$2
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tessel/Tessel.conf"
TESSEL_STDERR=$(mktemp "${TMPDIR:-/tmp}/tessel-fault-stderr-XXXXXX")
export TESSEL_STDERR

need_root() {
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "SKIP: $case_name needs root and unshare for its mounts"
    exit 77
  fi
  # Mounts made from here on vanish with this process.
  if [ -z "${TESSEL_FAULT_NS:-}" ]; then
    TESSEL_FAULT_NS=1 exec unshare --mount --propagation private "$0" "$@"
  fi
}

set_output_dir() {
  mkdir -p "$(dirname "$conf")"
  printf 'outputDir=file://%s\n' "$1" >>"$conf"
}

pngs() { { find "$1" -maxdepth 1 -name '*.png' 2>/dev/null || true; } | wc -l; }

# capture -> selection -> two arrows -> Space; the overlay must close.
export_once() {
  tessel_capture
  tessel_select 200 150 600 450
  tessel_marks 2 200 150
  xdotool key space
  tessel_wait_closed
}

# The clipboard holds a PNG (its first eight bytes are the PNG signature).
clipboard_has_png() {
  local sig
  sig=$(xclip -selection clipboard -t image/png -o 2>/dev/null | head -c 8 | od -An -tx1 | tr -d ' \n')
  [ "$sig" = 89504e470d0a1a0a ]
}

expect() {
  if eval "$1"; then echo "ok: $2"; else tessel_fail "$2"; fi
}

# SIGTERM, or SIGINT when given INT: both end the event loop.
stop_cleanly() {
  local rc=0 signal=${1:-TERM}
  tessel_stop 10 "$signal" || rc=$?
  expect "[ $rc -eq 0 ]" "exit status 0 after SIG$signal (was $rc)"
}

mkdir -p "$(dirname "$conf")"
printf '[General]\n' >"$conf"
tessel_seed_terms_seen

case "$case_name" in
output_deleted)
  out="$HOME/shots/nested/Annotated"
  set_output_dir "$out"
  tessel_start "$binary"
  export_once
  expect "[ $(pngs "$out") -eq 1 ]" "first quick save wrote one file"
  rm -rf "$HOME/shots"
  export_once
  expect "[ $(pngs "$out") -eq 1 ]" "the deleted folder and its parents were made again, with the second file in it"
  stop_cleanly
  ;;

output_readonly | disk_full)
  need_root "$@"
  out="$HOME/mnt/Annotated"
  mkdir -p "$HOME/mnt"
  if [ "$case_name" = output_readonly ]; then
    # The folder exists and cannot be written to.
    mount -t tmpfs -o size=1m tessel-ro "$HOME/mnt"
    mkdir -p "$out"
    mount -o remount,ro "$HOME/mnt"
  else
    mount -t tmpfs -o size=256k tessel-full "$HOME/mnt"
    mkdir -p "$out"
    # Fill it: a quick save cannot find room for even a small PNG.
    dd if=/dev/zero of="$HOME/mnt/filler" bs=4k 2>/dev/null || true
  fi
  set_output_dir "$out"
  tessel_start "$binary"
  before=$(tessel_log_count "save failed: ")
  export_once
  expect "[ $(tessel_log_count 'save failed: ') -eq $((before + 1)) ]" "one 'save failed: ' line: $(grep 'save failed: ' "$TESSEL_LOG" | tail -n 1)"
  expect clipboard_has_png "the picture is on the clipboard"
  expect "[ $(pngs "$out") -eq 0 ]" "no file, not even a partial one, in the output folder"
  expect tessel_alive "the program keeps running"
  # The next capture works as before.
  export_once
  stop_cleanly
  ;;

log_unwritable)
  # A file where the log's folder should be: the folder cannot be made.
  rm -rf "${XDG_STATE_HOME:?}/Tessel"
  printf 'not a folder\n' >"$XDG_STATE_HOME/Tessel"
  out="$HOME/Pictures/Annotated"
  "$binary" >>"$TESSEL_STDERR" 2>&1 &
  TESSEL_PID=$!
  TESSEL_BIN=$binary
  # No ready line can be written: ask until the program is listening.
  for ((i = 0; i < 40; i++)); do
    "$binary" --capture 2>/dev/null || true
    for ((j = 0; j < 50; j++)); do [ "$(tessel_windows)" -gt 0 ] && break 2; sleep 0.01; done
  done
  expect "tessel_wait_window 1" "the overlay opened without a log"
  tessel_select 200 150 600 450
  tessel_marks 2 200 150
  xdotool key space
  tessel_wait_closed
  expect "[ $(pngs "$out") -eq 1 ]" "the quick save was written"
  expect tessel_alive "the program keeps running"
  content=$(cat "$XDG_STATE_HOME/Tessel")
  expect "[ '$content' = 'not a folder' ]" "the file in the way is untouched"
  stop_cleanly
  ;;

prefs_corrupt | prefs_unreadable)
  seen=$(grep seenVersion "$conf")
  rm -f "$conf"
  if [ "$case_name" = prefs_corrupt ]; then
    # Binary junk, Qt's binary and geometry forms, numbers out of range; the terms line
    # still reads, so their notice stays away.
    printf '\xff\xfe[[[General\n=\n\0\0outputDir=@Variant(\\0\\0\\0\\p10\\0\\xff\\xff\\xff\\xff)\nhotkey.code=@Rect(1 2 3 4)\nhotkey.mods=99999999999999999999\nnotices.lastCheck=@Variant(\\0)\n%s\n' "$seen" >"$conf"
    tessel_start "$binary"
  else
    mkdir -p "$conf" # a folder where the file should be: it cannot be read or written
    tessel_start "$binary"
    # Nothing is read, so the terms notice is due: it opens, and acknowledging it tries to
    # write the preferences.
    expect "tessel_wait_window 1" "the terms notice opened"
    xdotool key Return
    tessel_wait_closed
  fi
  export_once
  expect "[ $(pngs "$HOME/Pictures/Annotated") -eq 1 ]" "defaults apply: the quick save went to the default folder"
  stop_cleanly INT
  ;;

x_server_gone)
  # An X server of our own, so this case can take it away.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$HOME/display" 2>/dev/null &
  xvfb=$!
  trap 'kill -KILL $xvfb 2>/dev/null || true' EXIT
  for ((i = 0; i < 500; i++)); do [ -s "$HOME/display" ] && break; sleep 0.01; done
  export DISPLAY=":$(cat "$HOME/display")"
  unset XAUTHORITY
  tessel_start "$binary"
  tessel_capture
  kill -KILL "$xvfb"
  gone=$(date +%s%N)
  for ((i = 0; i < 500; i++)); do tessel_alive || break; sleep 0.01; done
  if tessel_alive; then
    cpu=$(awk '{ print $14 + $15 }' "/proc/$TESSEL_PID/stat"); sleep 1
    cpu2=$(awk '{ print $14 + $15 }' "/proc/$TESSEL_PID/stat")
    kill -KILL "$TESSEL_PID"
    tessel_fail "still running 5 s after the X server died (CPU ticks in the last second: $((cpu2 - cpu)))"
  fi
  rc=0; wait "$TESSEL_PID" || rc=$?
  echo "ok: the program ended $(( ($(date +%s%N) - gone) / 1000000 )) ms after the X server died, status $rc"
  grep -i 'x11\|xcb\|connection' "$TESSEL_STDERR" | head -n 2 | sed 's/^/stderr: /' || true
  expect "[ $rc -ne 0 ] && [ $rc -lt 128 ]" "it exited with a failure status of its own, not by a signal"
  ;;

fallback_missing | fallback_used)
  # The primary grab connects through DISPLAY; the program's windows through -display. A
  # DISPLAY that leads nowhere makes the primary grab fail on a working desktop.
  real=$DISPLAY
  tools=$(mktemp -d "${TMPDIR:-/tmp}/tessel-fault-path-XXXXXX")
  if [ "$case_name" = fallback_used ]; then
    # The fallback tool, on the real display.
    printf '#!/bin/sh\nDISPLAY=%s exec %s "$@"\n' "$real" "$(command -v import)" >"$tools/import"
    chmod +x "$tools/import"
  fi
  TESSEL_START_ENV=(PATH="$tools" DISPLAY=:9999)
  tessel_start "$binary" -display "$real"
  before=$(tessel_log_count "overlay on screen after ")
  "$binary" --capture
  if [ "$case_name" = fallback_used ]; then
    expect "tessel_wait_log 'overlay on screen after ' $before 10" "the fallback tool's picture opened the overlay"
    xdotool key Escape
    tessel_wait_closed
  else
    expect "tessel_wait_window 1" "a window opened"
    expect "[ $(tessel_log_count 'overlay on screen after ') -eq $before ]" "it is not an overlay"
    title=$(xdotool search --onlyvisible --class '^tessel$' getwindowname 2>/dev/null | head -n 1)
    echo "ok: the permission alert is up (window '$title')"
    grep -v '^$' "$TESSEL_LOG" | tail -n 3 | sed 's/^/log: /'
    xdotool key Escape
    tessel_wait_closed
  fi
  rm -rf "$tools"
  stop_cleanly
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
rm -f "$TESSEL_STDERR"
