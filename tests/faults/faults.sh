#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fault tests: the real program on an X server, driven by `tessel --capture` and xdotool,
# while something around it breaks. Each case prints what it saw.
#   faults.sh CASE TESSEL_BINARY        (inside tests/support/xvfb-session.sh)
# Cases that need mounts run in a private mount namespace as root and are skipped (77)
# otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"
. "$here/../support/notice-feed.sh"

case_name=$1
binary=$2
feed_server=${3:-}
# How long quitting may take: the program's bound, longer under sanitizers (their exit checks).
quit_ms=${TESSEL_QUIT_MS:-1000}
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tessel/Tessel.conf"
notices_cache="${XDG_CACHE_HOME:-$HOME/.cache}/Tessel/notices.json"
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

# A quick save that cannot write its file, with real input, in one language: capture ->
# selection -> two arrows -> Space. The overlay stays open and says beside the toolbar what
# failed and where (read off the screen with `tessel --read-text`, which must find every
# pattern of WANT, an extended regular expression per line); one 'save failed: ' line; no
# success sound's log; the PNG on the clipboard; no file in OUT. Then Return opens the save
# dialog, and a name typed there saves the picture elsewhere. LANG_NAME: vi_VN or en_US.
# Screenshots go to $TESSEL_FAULT_SHOTS when set.
export_fails() {
  local lang=$1 want=$2 before shot band text pattern elsewhere
  TESSEL_START_ENV=(LANG="$lang.UTF-8" LC_ALL="$lang.UTF-8" LANGUAGE=)
  tessel_start "$binary"
  TESSEL_START_ENV=()
  before=$(tessel_log_count "save failed: ")
  tessel_capture
  tessel_select 200 150 600 450
  tessel_marks 2 200 150
  xdotool key space
  expect "tessel_wait_log 'save failed: ' $before 10" "$lang: one 'save failed: ' line: $(grep -F 'save failed: ' "$TESSEL_LOG" | tail -n 1 | cut -c 22-)"
  sleep 0.5
  expect "[ $(tessel_windows) -ge 1 ]" "$lang: the overlay stays open"
  shot="${TESSEL_FAULT_SHOTS:-$HOME}/$case_name-$lang.png"
  mkdir -p "$(dirname "$shot")"
  import -window root "$shot"
  # The toolbar sits 8 below the selection, the message just below the toolbar.
  band="$HOME/band.png"
  "$im" "$shot" -crop 1440x140+0+458 +repage "$band"
  text=$("$binary" --read-text "$band" 2>&1 | tr '\n' ' ' || true)
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    expect "grep -Eq -- '$pattern' <<<\"\$text\"" "$lang: the screen says /$pattern/: $text"
  done <<<"$want"
  expect "[ $(tessel_log_count 'save failed: ') -eq $((before + 1)) ]" "$lang: one log line for the failure"
  expect clipboard_has_png "$lang: the picture is on the clipboard"
  expect "[ $(pngs "$out") -eq 0 ]" "$lang: no file, not even a partial one, where the folder should be"
  # Return: the overlay goes, the save dialog comes; a name typed there is written.
  elsewhere="$HOME/Elsewhere/$lang.png"
  mkdir -p "$HOME/Elsewhere"
  xdotool key Return
  for ((i = 0; i < 500; i++)); do
    xdotool search --onlyvisible --classname '^org\.merrow\.tessel$' getwindowname 2>/dev/null | grep -qv '^$' && break
    sleep 0.01
  done
  sleep 0.5
  title=$(xdotool search --onlyvisible --classname '^org\.merrow\.tessel$' getwindowname 2>/dev/null | head -n 1)
  xdotool key ctrl+a
  xdotool type --delay 10 "$elsewhere"
  xdotool key Return
  for ((i = 0; i < 500; i++)); do [ -s "$elsewhere" ] && break; sleep 0.01; done
  expect "[ -s '$elsewhere' ] && [ \"\$(head -c 8 '$elsewhere' | od -An -tx1 | tr -d ' \n')\" = 89504e470d0a1a0a ]" "$lang: Return opened the save dialog ('$title') and the PNG went where it was told"
  tessel_wait_closed
  stop_cleanly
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

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Noise over the whole root window: its PNG does not compress (about 25 MB for 90 % of
# 3840x2160), so a quick save of it takes a while. Sets WIDTH and HEIGHT. A client stays
# connected (NOISE_KEEPER): when the last one goes, the server resets and the picture with it.
draw_noise() {
  read -r WIDTH HEIGHT < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
  xev -root -event property >/dev/null 2>&1 &
  NOISE_KEEPER=$!
  head -c $((WIDTH * HEIGHT * 3)) /dev/urandom >"$HOME/noise.rgb"
  display -size "${WIDTH}x${HEIGHT}" -depth 8 -window root "rgb:$HOME/noise.rgb" 2>/dev/null || true
  rm -f "$HOME/noise.rgb"
}

# Whether the program still holds the single-instance name: a second start says so.
the_instance_is_free() {
  ! timeout 5 "$binary" 2>&1 | grep -q "already running"
}

# Root reads and writes any file whatever its mode; without DAC capabilities it obeys them.
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --bounding-set -all --inh-caps -all --); else as_user=(); fi

tessel_fresh_preferences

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
    vi='lưu được
Annotated nằm trên
clipboard'
    en='Not saved
Annotated is on a read-only disk
clipboard'
  else
    mount -t tmpfs -o size=256k tessel-full "$HOME/mnt"
    mkdir -p "$out"
    # Fill it: a quick save cannot find room for even a small PNG.
    dd if=/dev/zero of="$HOME/mnt/filler" bs=4k 2>/dev/null || true
    vi='lưu được
chứa .*Annotated
clipboard'
    en='Not saved
disk holding .*Annotated is full
clipboard'
  fi
  set_output_dir "$out"
  export_fails vi_VN "$vi"
  export_fails en_US "$en"
  expect "grep -F 'save failed: ' '$TESSEL_LOG' | tail -n 1 | grep -q '$([ "$case_name" = output_readonly ] && echo 'Read-only file system' || echo 'No space left on device')'" "the log names the system's error"
  # The next capture works as before, once the folder can be written to again.
  if [ "$case_name" = output_readonly ]; then mount -o remount,rw "$HOME/mnt"; else rm -f "$HOME/mnt/filler"; fi
  tessel_start "$binary"
  export_once
  expect "[ $(pngs "$out") -eq 1 ]" "the next quick save wrote its file"
  stop_cleanly
  ;;

output_dangling | output_loop | output_file)
  # A folder on the way to the output folder is a link to nothing, a link that leads back to
  # itself, or a file: the message names that part of the path.
  out="$HOME/Pictures/Annotated"
  case "$case_name" in
  output_dangling)
    ln -s "$HOME/gone/away" "$HOME/Pictures"
    vi='lưu được
Pictures là liên kết tới .*gone/away
clipboard'
    en='Not saved
Pictures is a link to .*gone/away, which does not exist
clipboard' ;;
  output_loop)
    ln -s "$HOME/Loop" "$HOME/Pictures"
    ln -s "$HOME/Pictures" "$HOME/Loop"
    vi='lưu được
Pictures là liên kết vòng
clipboard'
    en='Not saved
Pictures is a link that leads back to itself
clipboard' ;;
  output_file)
    printf 'not a folder\n' >"$HOME/Pictures"
    vi='lưu được
Pictures là một tệp, không phải thư mục
clipboard'
    en='Not saved
Pictures is a file, not a folder
clipboard' ;;
  esac
  set_output_dir "$out"
  export_fails vi_VN "$vi"
  export_fails en_US "$en"
  # Once the path is right again, the quick save writes its file and closes as before.
  rm -f "$HOME/Pictures" "$HOME/Loop"
  tessel_start "$binary"
  export_once
  expect "[ $(pngs "$out") -eq 1 ]" "the next quick save wrote its file"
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
  expect "[ $(tessel_log_count 'X server') -eq 1 ]" "one log line says the X server went away: $(grep -F 'X server' "$TESSEL_LOG" | tail -n 1)"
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
    title=$(xdotool search --onlyvisible --classname '^org\.merrow\.tessel$' getwindowname 2>/dev/null | head -n 1)
    echo "ok: the grab-failure alert is up (window '$title')"
    grep -v '^$' "$TESSEL_LOG" | tail -n 3 | sed 's/^/log: /'
    # What it says, read off the screen: what failed, the missing tool and its package, the
    # log; nothing about privacy settings, which have nothing to do with an X11 grab.
    sleep 0.5
    shot="${TESSEL_FAULT_SHOTS:-$HOME}/$case_name.png"
    mkdir -p "$(dirname "$shot")"
    import -window root "$shot"
    text=$("$binary" --read-text "$shot" 2>&1 | tr '\n' ' ' || true)
    for pattern in 'máy chủ X' 'import' 'imagemagick' 'nhật ký'; do
      expect "grep -qi -- '$pattern' <<<\"\$text\"" "the alert says /$pattern/: $text"
    done
    expect "! grep -qi 'quyền riêng tư' <<<\"\$text\"" "the alert sends nobody to privacy settings"
    expect "[ $(tessel_log_count 'grab failed') -ge 1 ]" "the failed grab left a log line"
    expect "! grep -q 'ScreenCaptureKit' '$TESSEL_LOG'" "no log line names a macOS technology"
    xdotool key Escape
    tessel_wait_closed
  fi
  rm -rf "$tools"
  stop_cleanly
  ;;

quit_soon)
  # A download is due at every start (no last check is stored) and the server never
  # answers: the program must still end at once, and a new instance must start afterwards.
  start_feed_server stall
  TESSEL_START_ENV=(TESSEL_TEST_NOTICES_URL="$FEED_URL")
  failures=0
  for signal in TERM INT; do
    for delay in 0 10 50 200; do
      sed -i '/^notices\./d' "$conf"
      tessel_start "$binary"
      [ "$delay" -gt 0 ] && sleep "0.$(printf '%03d' "$delay")"
      sent=$(now_ms)
      kill -"$signal" "$TESSEL_PID"
      for ((i = 0; i < 500; i++)); do tessel_alive || break; sleep 0.005; done
      took=$(($(now_ms) - sent))
      if tessel_alive; then
        echo "not ok: SIG$signal $delay ms after ready: still running after $took ms"
        free=no; the_instance_is_free && free=yes
        echo "        another start possible while it hangs: $free"
        kill -KILL "$TESSEL_PID"
        failures=$((failures + 1))
      elif [ "$took" -gt "$quit_ms" ]; then
        echo "not ok: SIG$signal $delay ms after ready: ended after $took ms (bound $quit_ms ms)"
        failures=$((failures + 1))
      else
        rc=0; wait "$TESSEL_PID" || rc=$?
        echo "ok: SIG$signal $delay ms after ready: ended after $took ms, status $rc"
      fi
      wait "$TESSEL_PID" 2>/dev/null || true
    done
  done
  # With an overlay open, and with the save dialog open (its own event loop).
  for moment in overlay dialog; do
    tessel_start "$binary"
    tessel_capture
    if [ "$moment" = dialog ]; then
      tessel_select 200 150 600 450
      xdotool key Return
      for ((i = 0; i < 500; i++)); do xdotool search --onlyvisible --name 'Save|Lưu' >/dev/null 2>&1 && break; sleep 0.01; done
    fi
    sent=$(now_ms)
    kill -TERM "$TESSEL_PID"
    for ((i = 0; i < 500; i++)); do tessel_alive || break; sleep 0.005; done
    took=$(($(now_ms) - sent))
    if tessel_alive || [ "$took" -gt "$quit_ms" ]; then
      echo "not ok: SIGTERM with the $moment open: $(tessel_alive && echo "still running" || echo ended) after $took ms"
      kill -KILL "$TESSEL_PID" 2>/dev/null || true
      failures=$((failures + 1))
    else
      echo "ok: SIGTERM with the $moment open: ended after $took ms"
    fi
    wait "$TESSEL_PID" 2>/dev/null || true
  done
  # A new instance starts and takes requests.
  tessel_start "$binary"
  tessel_capture
  xdotool key Escape
  tessel_wait_closed
  stop_cleanly
  expect "[ $failures -eq 0 ]" "every quit ended within $quit_ms ms ($failures did not)"
  grep -F "QEventLoop" "$TESSEL_STDERR" | sort | uniq -c | sed 's/^/stderr: /' || true
  ;;

quit_saving)
  # SIGTERM during a quick save of a picture that does not compress: the main thread is busy
  # encoding for a second or more and sees the quit only when it is done. The process must
  # still end within the bound, counted from the signal.
  draw_noise
  failures=0
  for run in 1 2; do
    tessel_start "$binary"
    tessel_capture
    tessel_select $((WIDTH / 20)) $((HEIGHT / 20)) $((WIDTH - WIDTH / 20)) $((HEIGHT - HEIGHT / 20))
    xdotool key space
    # Well inside the save, which takes over a second here.
    sleep 0.1
    sent=$(now_ms)
    kill -TERM "$TESSEL_PID"
    for ((i = 0; i < 1000; i++)); do tessel_alive || break; sleep 0.005; done
    took=$(($(now_ms) - sent))
    if tessel_alive || [ "$took" -gt "$quit_ms" ]; then
      echo "not ok: SIGTERM during quick save $run: $(tessel_alive && echo "still running" || echo ended) after $took ms"
      kill -KILL "$TESSEL_PID" 2>/dev/null || true
      failures=$((failures + 1))
    else
      echo "ok: SIGTERM during quick save $run: ended after $took ms"
    fi
    wait "$TESSEL_PID" 2>/dev/null || true
  done
  expect "[ $failures -eq 0 ]" "every quit ended within $quit_ms ms ($failures did not)"
  ;;

quick_save_crash)
  # A noise screen (its PNG does not compress: about 25 MB for 90 % of 3840x2160), a quick
  # save, and SIGKILL at 20 moments spread over the save. Every file left under a PNG name
  # must decode fully, and nothing else of a capture may stay behind.
  draw_noise
  trap 'kill $NOISE_KEEPER 2>/dev/null || true' EXIT
  width=$WIDTH height=$HEIGHT
  out="$HOME/Pictures/Annotated"
  x1=$((width / 20)) y1=$((height / 20)) x2=$((width - width / 20)) y2=$((height - height / 20))
  # How long one save takes here, from Space to the overlay's close.
  tessel_start "$binary"
  tessel_capture
  tessel_select $x1 $y1 $x2 $y2
  start=$(now_ms)
  xdotool key space
  tessel_wait_closed
  save_ms=$(($(now_ms) - start))
  stop_cleanly
  rm -rf "$out"
  echo "ok: one quick save takes $save_ms ms from Space to the close"
  # Ten kills at moments spread over the whole save (rendering, encoding, writing), and ten
  # at the moment a file shows up in the folder and a few steps after it.
  shopt -s nullglob dotglob
  for ((k = 1; k <= 20; k++)); do
    tessel_start "$binary"
    tessel_capture
    tessel_select $x1 $y1 $x2 $y2
    files=("$out"/*)
    known=${#files[@]}
    start=$(now_ms)
    xdotool key space
    if [ "$k" -le 10 ]; then
      left=$((start + save_ms * k / 10 - $(now_ms)))
      [ "$left" -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
    else
      for ((i = 0; i < 2000000; i++)); do
        files=("$out"/*)
        [ ${#files[@]} -gt "$known" ] && break
      done
      seen=$(stat -c %s "${files[@]}" 2>/dev/null | tail -n 1)
      for ((i = 0; i < (k - 11) * 40; i++)); do files=("$out"/*); done
    fi
    kill -KILL "$TESSEL_PID"
    wait "$TESSEL_PID" 2>/dev/null || true
    files=("$out"/*)
    echo "kill $k: $((${#files[@]} - known)) new file(s) after $(($(now_ms) - start)) ms, size when seen ${seen:-}"
  done
  shopt -u nullglob dotglob
  broken=0 complete=0 others=0
  while IFS= read -r -d '' f; do
    case "$f" in
    *.png)
      if /usr/bin/convert "$f" null: 2>/dev/null; then complete=$((complete + 1)); else
        broken=$((broken + 1))
        echo "not ok: $(basename "$f") does not decode ($(stat -c %s "$f") bytes)"
      fi ;;
    *) others=$((others + 1)); echo "not ok: left behind: $(basename "$f")" ;;
    esac
  done < <(find "$out" -mindepth 1 -print0 2>/dev/null)
  echo "ok: $complete complete PNG files after 20 kills: $(find "$out" -type f -printf "%s " 2>/dev/null)"
  expect "[ $broken -eq 0 ]" "no truncated PNG under a final name ($broken found)"
  expect "[ $others -eq 0 ]" "no other file of a capture left behind ($others found)"
  ;;

prefs_readonly | prefs_mode000)
  # The file the user's settings live in cannot be written (mode 444) or read (mode 000):
  # one log line and one visible message say so, once.
  set_output_dir "$HOME/Chosen"
  if [ "$case_name" = prefs_readonly ]; then chmod 444 "$conf"; else chmod 000 "$conf"; fi
  TESSEL_START_WRAP=("${as_user[@]}")
  tessel_start "$binary"
  # At start the notices' last check is written (the read-only case), or nothing can be
  # read (the unreadable case): either is a loss the user has to hear about.
  expect "tessel_wait_log 'preferences: ' 0 5" "a log line about the preferences: $(grep -F 'preferences: ' "$TESSEL_LOG" | head -n 1)"
  expect "tessel_wait_window 1" "a window opened"
  found=$(xdotool search --onlyvisible --name 'Tessel\.conf' 2>/dev/null | wc -l)
  expect "[ $found -eq 1 ]" "one message names the preferences file: '$(xdotool search --onlyvisible --name 'Tessel\.conf' getwindowname 2>/dev/null | head -n 1)'"
  sleep 2
  expect "[ $(tessel_log_count 'preferences: ') -eq 1 ]" "one log line in the session ($(tessel_log_count 'preferences: '))"
  stop_cleanly
  chmod 644 "$conf"
  ;;

prefs_huge)
  # A 50 MB preferences file is set aside (each time a fresh one), the defaults apply and a
  # log line says so. (How long such a start takes against a normal one is measured by
  # bench/faults, not here.)
  # The second one goes beside the first as Tessel.conf.bad-2; the first is kept as it was.
  cp "$conf" "$HOME/small.conf"
  for run in 1 2; do
    { cat "$HOME/small.conf"; head -c $((50 * 1024 * 1024)) /dev/urandom; } >"$conf"
    sum=$(md5sum <"$conf")
    aside="$conf.bad"
    [ "$run" = 1 ] || aside="$conf.bad-$run"
    tessel_start "$binary"
    rss=$(tessel_rss)
    expect "[ -f '$aside' ] && [ \"\$(md5sum <'$aside')\" = '$sum' ]" "the file was set aside whole as $(basename "$aside")"
    expect "[ \$(stat -c %s '$conf' 2>/dev/null || echo 0) -lt 1000000 ]" "the preferences file in use is small"
    [ "$run" = 1 ] && first=$sum
    stop_cleanly
  done
  expect "[ \"\$(md5sum <'$conf.bad')\" = '$first' ]" "the first file set aside was not replaced" 
  echo "ok: with a 50 MB file $rss kB resident"
  expect "[ $(tessel_log_count 'preferences: ') -eq 2 ]" "a log line each time: $(grep -F 'preferences: ' "$TESSEL_LOG" | head -n 1)"
  ;;

notices_big)
  # A feed of 3000 notices (about 230 KB, under the download cap): it is downloaded and kept,
  # the notices window opens with it, and the program stays responsive: a capture over the
  # window comes up, and Esc leaves the window alone on screen. (How long the window and the
  # capture take against a small feed is measured by bench/notices, not here.)
  write_feed 3000 "$HOME/feed.json"
  start_feed_server "$HOME/feed.json"
  sed -i '/^notices\./d' "$conf"
  rm -f "$notices_cache"
  TESSEL_START_ENV=(TESSEL_TEST_NOTICES_URL="$FEED_URL")
  tessel_start "$binary"
  for ((i = 0; i < 2000; i++)); do [ -s "$notices_cache" ] && break; sleep 0.01; done
  expect "[ -s '$notices_cache' ]" "the feed of 3000 was downloaded and stored"
  expect "! grep -q '^notices.cache=' '$conf'" "the feed is kept outside the preferences"
  stop_cleanly
  kill "$FEED_PID"
  TESSEL_START_ENV=()
  tessel_start "$binary" --show notices
  expect "tessel_wait_window 1" "the notices window opened"
  title=$(xdotool search --onlyvisible --classname '^org\.merrow\.tessel$' getwindowname 2>/dev/null | head -n 1)
  expect "grep -Eq 'Thông báo|Notices' <<<'$title'" "the window is the notices window ('$title')"
  tessel_capture
  echo "ok: a capture came up over the notices window"
  xdotool key Escape
  for ((i = 0; i < 1000; i++)); do [ "$(tessel_windows)" -eq 1 ] && break; sleep 0.01; done
  expect "[ $(tessel_windows) -eq 1 ]" "after Esc the notices window is alone on screen"
  expect tessel_alive "the program keeps running"
  stop_cleanly
  ;;

screen_8192)
  # One export on an 8192x8192 screen: afterwards the program holds no per-capture buffer.
  # The comparison is of private anonymous memory (the heap, mmap'd image buffers): a capture
  # also reads library and font pages from disk for the first time (about 30 MB of file-backed
  # resident pages here), which the kernel may drop at any time and which are no leak, so the
  # resident total says nothing at this margin.
  # No feed download is due: a build without the test hooks would make it to the real
  # address, and the network libraries it loads after the idle reading would count against
  # the export.
  printf 'notices.lastCheck=%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"$conf"
  tessel_start "$binary"
  # Idle means after the start's own work: the warm-up grab (on a worker) makes the
  # screen's shared-memory segment (shared memory, not counted as anonymous) and its buffers.
  for ((i = 0; i < 2000; i++)); do [ "$(tessel_shm)" -ge 1 ] && break; sleep 0.01; done
  [ "$(tessel_shm)" -ge 1 ] || tessel_fail "the warm-up made no shared-memory segment within 20 s"
  sleep 1
  idle=$(tessel_anon)
  idle_rss=$(tessel_rss)
  shm_idle=$(tessel_shm)
  read -r width height < <(xdotool getdisplaygeometry)
  tessel_capture
  tessel_select 100 100 8000 8000
  tessel_marks 2 100 100
  xdotool key space
  tessel_wait_closed
  png=$(( $(xclip -selection clipboard -t image/png -o 2>/dev/null | wc -c) / 1024 ))
  # A kept copy of the screen (the grab, the backdrop, the canvas, the export) is one
  # full-screen 32-bit image, 256 MB at this size. The limit allows a quarter of that (64 MB)
  # above idle, plus the clipboard's PNG, which may be held in the heap: wide enough for the
  # allocator's own slack and the caches a first capture fills (glyphs, icons), and still a
  # quarter of the smallest buffer a leak of one capture would keep.
  screen_kb=$((width * height * 4 / 1024))
  limit=$((idle + screen_kb / 4 + png))
  # Work that follows a save (the notification's thumbnail decodes the whole picture) may
  # still run for a few seconds at this size: memory must come back within 15 s.
  sleep 1
  for ((i = 0; i < 28; i++)); do
    after=$(tessel_anon)
    [ "$after" -le "$limit" ] && break
    sleep 0.5
  done
  echo "ok: anonymous $idle kB idle, $after kB after the export (resident $idle_rss kB idle, $(tessel_rss) kB after); screen $screen_kb kB; clipboard PNG $png kB; SHM segments $shm_idle idle, $(tessel_shm) after"
  expect "[ $after -le $limit ]" "anonymous memory after the export within idle plus a quarter screen plus the PNG ($limit kB)"
  expect "[ $(tessel_shm) -le $shm_idle ]" "no shared-memory segment kept beyond the idle ones"
  stop_cleanly
  ;;

log_big)
  # A 5 MB log is rotated to Tessel.log.1 and a fresh one begun.
  mkdir -p "$(dirname "$TESSEL_LOG")"
  head -c $((5 * 1024 * 1024)) < <(yes 'an old log line, kept from an earlier run of the program') >"$TESSEL_LOG"
  tessel_start "$binary"
  expect "[ -f '$TESSEL_LOG.1' ]" "the old log went to Tessel.log.1"
  expect "[ \$(stat -c %s '$TESSEL_LOG') -lt 1048576 ]" "the log in use is under 1 MB ($(stat -c %s "$TESSEL_LOG") bytes)"
  stop_cleanly
  ;;

log_causes)
  # The log names what is really wrong: an output folder that is a dangling link, and a
  # file:// address of another machine, which is refused (the default folder is used).
  ln -s "$HOME/gone/away" "$HOME/Dangling"
  set_output_dir "$HOME/Dangling"
  tessel_start "$binary"
  tessel_capture
  tessel_select 200 150 600 450
  xdotool key space
  tessel_wait_log 'save failed: ' 0 10 || tessel_fail "no 'save failed: ' line"
  line=$(grep -F 'save failed: ' "$TESSEL_LOG" | tail -n 1)
  expect "grep -q 'link' <<<'$line'" "the failure names the dangling link: $line"
  xdotool key Escape
  tessel_wait_closed
  stop_cleanly
  sed -i '/^outputDir=/d' "$conf"
  printf 'outputDir=file://otherhost/share\n' >>"$conf"
  tessel_start "$binary"
  export_once
  expect "[ ! -e /otherhost ]" "no folder /otherhost was made"
  expect "[ $(pngs "$HOME/Pictures/Annotated") -eq 1 ]" "the quick save went to the default folder"
  expect "grep -q 'otherhost' '$TESSEL_LOG'" "a log line names the refused address: $(grep -F otherhost "$TESSEL_LOG" | head -n 1)"
  stop_cleanly
  expect "! grep -q 'ScreenCaptureKit' '$TESSEL_LOG'" "no log line names a macOS technology"
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
rm -f "$TESSEL_STDERR"
