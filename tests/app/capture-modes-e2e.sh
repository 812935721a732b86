#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `tessel --capture` with options, with the real program and real input (xdotool), each row
# checked against the X server's own root image (ImageMagick's import):
#   monitors  (two monitors) --mode desktop --no-edit --output - is the root window;
#             --mode screen is the pointer's monitor; --region is exactly that rectangle,
#             --mode last takes it again; exit 2 for a region outside every monitor, a bad
#             mode, --output - to a terminal; the bus method names its errors. With
#             QT_SCREEN_SCALE_FACTORS="LEFT=1;RIGHT=2" the right monitor is at scale 2: the
#             desktop and the screen are still native pixels, a region on it twice its size
#   delay     --delay 2: the screen as it is after 2 s, not at 1 s when it changed; the
#             countdown is not in the picture; a click on the countdown cancels (exit 5);
#             a folder removed during the delay fails the write (exit 4)
#   window    under openbox, --mode window is the window's frame; with no window manager
#             exit 3 (this desktop lists no windows)
#   tray      the tray's "Chụp sau… → 3 giây", clicked through the icon's D-Bus menu (a
#             stand-in tray host, fake_sni_watcher): the countdown shows, then the overlay;
#             Esc with the pointer over the countdown cancels: no grab, and the log says so
#   capture-modes-e2e.sh ROW TESSEL_BINARY PAINT_ROOT|FAKE_WATCHER
#     (inside xvfb-session.sh or xvfb-monitors.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"

row=$1
binary=$2
PAINT_ROOT=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-modes-XXXXXX")
wm_pid=
host_pid=
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
TESSEL_STDERR="$work/stderr"
export TESSEL_STDERR

same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "$diff" = 0 ] || tessel_fail "$row: $diff pixels differ ($3)"
}

# Runs the command with the options; fails unless it exits with STATUS.
expect_status() {
  local want=$1 got=0
  shift
  "$binary" --capture "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  [ "$got" = "$want" ] || tessel_fail "$row: tessel --capture $* exited $got, not $want ($(cat "$work/err"))"
  if [ "$want" != 0 ]; then
    # One line of ours (a bus daemon's or a library's own warnings may come beside it).
    [ "$(grep -c '^tessel: ' "$work/err")" = 1 ] || tessel_fail "$row: not one line on stderr for $*: $(cat -A "$work/err")"
  fi
}

# A root background of random pixels, so an offset or a mix-up of monitors shows.
noise_root() {
  local size
  size=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
  "$PAINT_ROOT" "${size%x*}" "${size#*x}" 7
  import -window root "$work/root.png"
}

tessel_fresh_preferences
case "$row" in
monitors)
  noise_root
  tessel_start "$binary"
  expect_status 0 --mode desktop --no-edit --output -
  # Under the shorter LEFT monitor no monitor shows anything: black there.
  convert "$work/root.png" -fill black -draw "rectangle 0,900 1439,1023" "$work/desktop.png"
  same_picture "$work/desktop.png" "$work/out" "the desktop is not the root window"
  xdotool mousemove 2000 500
  expect_status 0 --mode screen --no-edit --output -
  convert "$work/root.png" -crop 1280x1024+1440+0 +repage "$work/right.png"
  same_picture "$work/right.png" "$work/out" "the screen is not the monitor under the pointer"
  expect_status 0 --region 300x200+1400+40 --no-edit --output "$work/region.png"
  # On the monitor holding most of it, cut at its edge; at its own scale (Qt keeps a
  # screen's top-left at its native place, and scales its size).
  s=1
  [[ "${QT_SCREEN_SCALE_FACTORS:-}" =~ RIGHT=([0-9]+) ]] && s=${BASH_REMATCH[1]}
  convert "$work/root.png" -crop $((260 * s))x$((200 * s))+1440+$((40 * s)) +repage "$work/want.png"
  same_picture "$work/want.png" "$work/region.png" "the region is not that rectangle"
  expect_status 0 --region 120x80+10+20 --no-edit --output "$work/"
  [ "$(cat "$work/out")" != "" ] && [ -f "$(cat "$work/out")" ] || tessel_fail "$row: no file named for the folder"
  convert "$work/root.png" -crop 120x80+10+20 +repage "$work/want.png"
  same_picture "$work/want.png" "$(cat "$work/out")" "the quick-save name in the folder does not hold the region"
  expect_status 0 --mode last --no-edit --output -
  same_picture "$work/want.png" "$work/out" "--mode last is not the last region"
  expect_status 2 --region 100x100+5000+0 --no-edit --output -
  expect_status 2 --mode everything
  expect_status 2 --delay 61
  expect_status 2 --copy-only --output "$work/x.png"
  expect_status 2 --no-edit --output "$work/none/x.png"
  # A terminal as standard output: refused before anything is asked.
  got=0
  script -qec "$binary --capture --mode screen --no-edit --output -" /dev/null >"$work/tty" 2>&1 || got=$?
  [ "$got" = 2 ] || tessel_fail "$row: --output - to a terminal exited $got, not 2"
  # The bus method: a bad option is a named error, and the program lives on.
  for bad in "{'mode': <'nope'>}" "{'delay': <'3'>}" "{'region': <'1x1+9000+9000'>}" "{'colour': <1>}"; do
    msg=$(gdbus call --session --dest org.merrow.tessel --object-path /org/merrow/tessel \
      --method org.merrow.tessel.Capture1.Capture "$bad" 2>&1 || true)
    grep -q 'org.merrow.tessel.Error.InvalidArgs' <<<"$msg" || tessel_fail "$row: $bad gave: $msg"
  done
  gdbus introspect --session --dest org.merrow.tessel --object-path /org/merrow/tessel | grep -q 'org.merrow.tessel.Capture1' ||
    tessel_fail "$row: the object does not list Capture1"
  tessel_alive || tessel_fail "$row: the program died"
  ;;
delay)
  xsetroot -solid '#204080'
  tessel_start "$binary"
  xdotool mousemove 700 450
  "$binary" --capture --mode screen --delay 2 --no-edit --output "$work/late.png" 2>"$work/err" &
  client=$!
  sleep 1
  xsetroot -solid '#c03020'
  wait "$client" || tessel_fail "$row: the delayed capture failed: $(cat "$work/err")"
  # Every pixel the colour set at 1 s: neither the screen before nor the countdown.
  convert -size 1440x900 xc:'#c03020' "$work/want.png"
  same_picture "$work/want.png" "$work/late.png" "the delayed capture is not the screen after the delay"
  # A click on the countdown cancels.
  "$binary" --capture --mode screen --delay 5 --no-edit --output - >/dev/null 2>"$work/err" &
  client=$!
  counter=
  for ((i = 0; i < 300; i++)); do
    counter=$(xdotool search --onlyvisible --name '^Tessel — ' 2>/dev/null | head -n 1 || true)
    [ -n "$counter" ] && break
    sleep 0.01
  done
  [ -n "$counter" ] || tessel_fail "$row: no countdown window"
  eval "$(xdotool getwindowgeometry --shell "$counter")"
  xdotool mousemove $((X + 10)) $((Y + 10)) click 1
  got=0
  wait "$client" || got=$?
  [ "$got" = 5 ] || tessel_fail "$row: a click on the countdown exited $got, not 5 ($(cat "$work/err"))"
  # The folder goes during the delay: the write fails, exit 4.
  mkdir "$work/gone"
  "$binary" --capture --mode screen --delay 1 --no-edit --output "$work/gone/a.png" 2>"$work/err" &
  client=$!
  sleep 0.3
  rmdir "$work/gone"
  got=0
  wait "$client" || got=$?
  [ "$got" = 4 ] || tessel_fail "$row: a write into a removed folder exited $got, not 4 ($(cat "$work/err"))"
  ;;
window)
  xsetroot -solid '#8fa3bf'
  tessel_start "$binary"
  expect_status 3 --mode window --no-edit --output -
  tessel_stop 2>/dev/null || kill "$TESSEL_PID"
  openbox --sm-disable --startup "touch $work/wm-up" &
  wm_pid=$!
  for ((i = 0; i < 500; i++)); do [ -e "$work/wm-up" ] && break; sleep 0.01; done
  [ -e "$work/wm-up" ] || tessel_fail "openbox did not come up"
  tessel_start "$binary"
  xmessage -geometry 300x120+410+260 -title picked "Tessel window" &
  wid=
  for ((i = 0; i < 500; i++)); do
    wid=$(xdotool search --name '^picked$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
    sleep 0.01
  done
  [ -n "$wid" ] || tessel_fail "$row: the test window did not appear"
  sleep 0.3
  read -r l r t b < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  X=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print $4 }')
  Y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ { print $4 }')
  W=$(xwininfo -id "$wid" | awk '/Width:/ { print $2 }')
  H=$(xwininfo -id "$wid" | awk '/Height:/ { print $2 }')
  xdotool mousemove $((X + 20)) $((Y + 20))
  sleep 0.2
  import -window root -crop "$((W + l + r))x$((H + t + b))+$((X - l))+$((Y - t))" +repage "$work/frame.png"
  expect_status 0 --mode window --no-edit --output -
  same_picture "$work/frame.png" "$work/out" "the picture is not the window's frame"
  # A tray that embeds its icons (XEmbed, as trayer does): Tessel's own windows leave the
  # picture, its icon stays in the tray at its size.
  trayer --edge top --align right --widthtype pixel --width 120 >/dev/null 2>&1 &
  tray_pid=$!
  icon_width() {
    xwininfo -root -tree | awk '/"Tessel": \("org.merrow.tessel"/ && !w { split($0, a, /\)  /); split(a[2], s, /[x+]/); w = s[1] } END { print w }'
  }
  for ((i = 0; i < 500; i++)); do [ "$(icon_width)" -gt 1 ] 2>/dev/null && break; sleep 0.01; done
  [ "$(icon_width)" -gt 1 ] 2>/dev/null || tessel_fail "$row: the tray icon did not appear"
  before=$(icon_width)
  expect_status 0 --mode desktop --no-edit --output -
  sleep 0.3
  [ "$(icon_width)" = "$before" ] || tessel_fail "$row: the tray icon is $(icon_width) pixels wide after a capture, was $before"
  kill "$tray_pid" 2>/dev/null || true
  ;;
tray)
  watcher=$3
  xsetroot -solid '#204080'
  coproc HOST { exec "$watcher"; }
  host_pid=$HOST_PID
  read -r -t 5 line <&"${HOST[0]}" && [ "$line" = ready ] || tessel_fail "$row: the tray host did not start"
  tessel_start "$binary"
  read -r -t 10 line <&"${HOST[0]}" && [[ "$line" == "item "* ]] || tessel_fail "$row: no tray icon registered"
  item=${line#item }
  # Clicks the menu item labelled $1 (in a submenu too), as a tray host that draws the menu.
  tray_click() {
    local layout id
    layout=$(gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 "[]")
    id=$(python3 -c 'import re, sys
ids = {label: int(i) for i, label in re.findall(r"\((\d+), \{[^{}]*?'"'"'label'"'"': <'"'"'([^'"'"']*)'"'"'>", sys.stdin.read())}
print(ids.get(sys.argv[1], -1))' "$1" <<<"$layout")
    [ "$id" -gt 0 ] || tessel_fail "$row: no tray item '$1' in: $layout"
    gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.Event \
      "$id" clicked "<0>" 0 >/dev/null
  }
  wait_counter() {
    counter=
    for ((i = 0; i < 300; i++)); do
      counter=$(xdotool search --onlyvisible --name '^Tessel — ' 2>/dev/null | head -n 1 || true)
      [ -n "$counter" ] && return 0
      sleep 0.01
    done
    tessel_fail "$row: no countdown window"
  }
  xdotool mousemove 700 450
  shown=$(tessel_log_count "overlay on screen after")
  tray_click "3 giây"
  wait_counter
  [ "$(tessel_log_count "overlay on screen after")" = "$shown" ] || tessel_fail "$row: the overlay came before the countdown ended"
  tessel_wait_log "overlay on screen after" "$shown" 6 || tessel_fail "$row: no overlay after the countdown"
  xdotool search --onlyvisible --name '^Tessel — ' >/dev/null 2>&1 && tessel_fail "$row: the countdown stayed over the overlay"
  [ "$(tessel_log_count "capture: mode region after 3 s")" = 1 ] || tessel_fail "$row: the log does not name the delay"
  xdotool key Escape
  tessel_wait_closed
  # Esc with the pointer over the countdown: cancelled, nothing grabbed.
  grabs=$(grep -c "grab" "$TESSEL_LOG" || true)
  tray_click "3 giây"
  wait_counter
  eval "$(xdotool getwindowgeometry --shell "$counter")"
  xdotool mousemove $((X + 10)) $((Y + 10))
  sleep 0.2
  xdotool key Escape
  tessel_wait_log "capture: Cancelled: the delayed capture was cancelled" 0 5 || tessel_fail "$row: Esc on the countdown did not cancel"
  # Past the end of the 3 s: still nothing grabbed, and no overlay.
  sleep 3.2
  [ "$(tessel_log_count "overlay on screen after")" = $((shown + 1)) ] || tessel_fail "$row: a cancelled capture showed the overlay"
  [ "$(grep -c "grab" "$TESSEL_LOG" || true)" = "$grabs" ] || tessel_fail "$row: a cancelled capture grabbed: $(grep grab "$TESSEL_LOG" | tail -n 2)"
  [ "$(tessel_windows)" = 0 ] || tessel_fail "$row: a window stayed after the cancel"
  ;;
*)
  tessel_fail "unknown row $row"
  ;;
esac
tessel_alive && kill "$TESSEL_PID" 2>/dev/null || true
echo "PASS: $row"
