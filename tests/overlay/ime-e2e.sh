#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Vietnamese typed through a real input method (fcitx5 or IBus with Unikey, Telex), into the
# real program, with real input: xdotool on X11 (Xvfb with openbox), the virtual keyboard and
# pointer of wl_input on headless sway. Each test first proves the input method composes in a
# plain Qt field of the same session (tests/support/im_field), then runs one row. A row's
# quick save is compared, pixel for pixel, with the same text finished by Return in the same
# run, so no text recognition is needed:
#   return    "Nguyeexn Traaf" (the field shows "Nguyễn " and composes "Trầ"), Return: the
#             same note as "Nguyeenx Traaf " (the tone typed last, and the word committed by
#             the input method itself at the space), which only composing turns into the
#             same text
#   click     the same, finished by a click elsewhere in the region, which opens a note there;
#             "a" typed in it and Return: the new note holds "a" only
#   tool      the same, finished by a tool button; then a new note with "a"
#   copy      the same, finished by the toolbar's Copy: the quick save holds the whole word
#   escape    the same, dropped by Esc; then a new note with "a": only that note is kept
#   switch    Vietnamese off at the start; the framework's switch key (fcitx5 Ctrl+Space,
#             IBus Super+Space) does nothing before a note is open (the keys are the
#             overlay's), turns Vietnamese on inside an open note, and the note typed then is
#             the one typed with Vietnamese turned on from outside
#   saveas    Return with no note opens Save as; "Ghi chus" and Return there save "Ghi chú.png"
#   recorder  the shortcut window with Vietnamese on: Ctrl+E is refused and the window waits
#             (its reason, shown, is shortcut_window_test's), Ctrl+Alt+E is recorded
#   ime-e2e.sh x11|sway FRAMEWORK ROW TESSEL IM_FIELD [WL_INPUT]
#     (inside tests/support/xvfb-session.sh or sway-session.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"
. "$here/../support/ime-session.sh"

platform=$1
framework=$2
row=$3
binary=$4
im_field=$5
wl_input=${6:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-ime-XXXXXX")
wm_pid=
input_pid=
cleanup() {
  set +e
  # TESSEL_IME_KEEP=DIR keeps the pictures of the run, for a look afterwards.
  [ -n "${TESSEL_IME_KEEP:-}" ] && mkdir -p "$TESSEL_IME_KEEP" && cp "$work"/*.png "$TESSEL_IME_KEEP/" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${FIELD_PID:-}" ] && kill "$FIELD_PID" 2>/dev/null
  [ -n "$input_pid" ] && { exec {input_in}>&- 2>/dev/null; wait "$input_pid" 2>/dev/null; }
  ime_stop
  rm -rf "$work"
  return 0
}
trap cleanup EXIT
TESSEL_STDERR="$work/stderr"
export TESSEL_STDERR
out="$HOME/Pictures/Annotated"
what="$framework on $platform, $row"

sel=(200 150 900 600)
note_at=(300 250)
second_at=(300 400)
toolbar_y=$((sel[3] + 8 + 17))

# --- input, screenshots and windows, the same on both platforms
if [ "$platform" = x11 ]; then
  type_keys() { xdotool type --delay 40 "$1"; step; }
  chord() { xdotool key --delay 40 "$1"; step; }
  click() { xdotool mousemove "$1" "$2" click 1; step; }
  select_region() { tessel_select "${sel[@]}"; step; }
  screenshot() { import -window root "$1"; }
else
  # wl_input's answers come back on a pipe; each command waits for its "ok".
  coproc WL { "$wl_input"; }
  input_pid=$WL_PID
  input_in=${WL[1]}
  input_out=${WL[0]}
  wl() {
    local answer
    echo "$*" >&"$input_in"
    read -r -t 10 answer <&"$input_out" || tessel_fail "$what: wl_input did not answer '$*'"
    [ "$answer" = ok ] || tessel_fail "$what: wl_input: $answer"
  }
  # evdev codes of the US keyboard.
  declare -A code=([a]=30 [b]=48 [c]=46 [d]=32 [e]=18 [f]=33 [g]=34 [h]=35 [i]=23 [j]=36 [k]=37 [l]=38
                   [m]=50 [n]=49 [o]=24 [p]=25 [q]=16 [r]=19 [s]=31 [t]=20 [u]=22 [v]=47 [w]=17 [x]=45
                   [y]=21 [z]=44 [space]=57 [Return]=28 [Escape]=1 [ctrl]=29 [shift]=42 [alt]=56 [super]=125)
  type_keys() {
    local s=$1 c lower i
    for ((i = 0; i < ${#s}; i++)); do
      c=${s:i:1}
      [ "$c" = " " ] && c=space
      lower=${c,,}
      if [ "$lower" != "$c" ]; then
        wl press "${code[shift]}"; wl key "${code[$lower]}"; wl release "${code[shift]}"
      else
        wl key "${code[$c]}"
      fi
      sleep 0.04
    done
    step
  }
  # A chord as xdotool names it: ctrl+alt+e, super+space, Return.
  chord() {
    local keys mods=() k m
    IFS=+ read -r -a keys <<<"$1"
    k=${keys[-1]}
    for m in "${keys[@]:0:${#keys[@]}-1}"; do mods+=("${code[$m]}"); done
    for m in "${mods[@]+"${mods[@]}"}"; do wl press "$m"; done
    wl key "${code[$k]}"
    for m in "${mods[@]+"${mods[@]}"}"; do wl release "$m"; done
    step
  }
  click() { wl move "$1" "$2"; wl click; step; }
  select_region() {
    wl move "${sel[0]}" "${sel[1]}"; wl down
    wl move $(((sel[0] + sel[2]) / 2)) $(((sel[1] + sel[3]) / 2)); wl move "${sel[2]}" "${sel[3]}"; wl up
    step
  }
  screenshot() { grim "$1"; }
  # What the driver's helpers take of the X server's screen.
  import() { grim "${@: -1}"; }
fi

overlay_open() {
  local before
  before=$(tessel_log_count "overlay on screen after ")
  "$TESSEL_BIN" --capture || tessel_fail "$what: tessel --capture failed"
  tessel_wait_log "overlay on screen after " "$before" 10 || tessel_fail "$what: no overlay within 10 s"
  [ "$platform" = x11 ] && { tessel_wait_window 1 || tessel_fail "$what: the overlay window is not visible"; }
  # The pointer enters the overlay before the drag (Wayland tells a client of it then).
  [ "$platform" = sway ] && { wl move 100 100; step; }
  return 0
}

# Waits for one new quick save (more than BEFORE) and copies it to FILE.
saved_to() {
  local file=$1 before=$2 after
  after=$(tessel_saves_after "$before" 1000)
  [ "$after" -eq $((before + 1)) ] || tessel_fail "$what: expected one new quick save, found $((after - before))"
  cp "$out/$(ls -t "$out" | head -n 1)" "$file"
  # The overlay is gone before the next capture starts.
  sleep 0.3
}

# One capture: select, run the steps, then Space unless a step exported; the quick save
# goes to FILE.
capture_to() {
  local file=$1 before s
  shift
  before=$(saves)
  overlay_open
  select_region
  for s in "$@"; do eval "$s"; done
  [ "$(saves)" -gt "$before" ] || [ "${exported:-0}" = 1 ] || chord space
  exported=0
  saved_to "$file" "$before"
}

# The toolbar's buttons along its row, from a screenshot: the runs of button pixels between
# stretches of the toolbar's own background (its colour in the right margin, inside the
# selection's right edge, which the toolbar is aligned to), "START END" a line, left to right.
toolbar_buttons() {
  screenshot "$work/bar.png"
  "$im" "$work/bar.png" -crop "$((sel[2] - sel[0] + 100))x1+$((sel[0] - 100))+$toolbar_y" +repage -depth 8 txt:- |
    awk -v x0=$((sel[0] - 100)) -v margin=$((sel[2] - 3)) '
      NR == 1 { next }
      { split($0, a, /[,:]/); x[NR] = a[1] + x0
        match($0, /\(([0-9]+),([0-9]+),([0-9]+)/); rgb[NR] = substr($0, RSTART + 1, RLENGTH - 1)
        if (x[NR] == margin) split(rgb[NR], g, ",") }
      END {
        for (i = 2; i <= NR; i++) {
          split(rgb[i], v, ",")
          bg = (v[1] - g[1])^2 + (v[2] - g[2])^2 + (v[3] - g[3])^2 < 30
          if (bg && inb && seen) { n++; starts[n] = s; ends[n] = x[i] - 1 }
          if (bg) { seen = 1; inb = 0 } else if (!inb) { s = x[i]; inb = 1 }
        }
        for (j = 1; j <= n; j++) if (ends[j] - starts[j] >= 14) print starts[j], ends[j]
      }'
}
# Clicks the Nth button of the toolbar from the left, or from the right when N is negative
# (-1: Save, -2: Copy); asked again until the toolbar is on screen.
toolbar_click() {
  local n=$1 i lines=() x
  for ((i = 0; i < 50; i++)); do
    mapfile -t lines < <(toolbar_buttons)
    [ ${#lines[@]} -ge 6 ] && break
    sleep 0.1
  done
  [ ${#lines[@]} -ge 6 ] || tessel_fail "$what: the toolbar is not on screen"
  [ "$n" -lt 0 ] && n=$((${#lines[@]} + n + 1))
  read -r a b <<<"${lines[n - 1]}"
  click $(((a + b) / 2)) "$toolbar_y"
}
copy_button() { toolbar_click -2; exported=1; }
# The first tool (the pen): 6 margin and the well's 1-point rim from the toolbar's left edge,
# 26 wide.
first_tool() { click $(($(tessel_toolbar_left) + 20)) "$toolbar_y"; }

# The text tool, a click at X,Y: waits until the note's field shows there (its top-left
# corner is the click), then for the input method to have the field (see ime_settle).
note() {
  local i
  chord t
  click "$1" "$2"
  for ((i = 0; i < 100; i++)); do
    screenshot "$work/field.png"
    [ "$("$im" "$work/field.png" -crop "8x4+$1+$2" +repage -colorspace gray -format '%[fx:int(100*mean)]' info:)" -gt 50 ] &&
      break
    sleep 0.05
  done
  [ "$i" -lt 100 ] || tessel_fail "$what: no note field opened at $1,$2"
  ime_settle
}
vietnamese() { type_keys 'Nguyeexn Traaf'; }

# Pixels that differ between two pictures (by more than a trace).
differ() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true; }
same() {
  local d
  d=$(differ "$1" "$2")
  [ "$d" = 0 ] || tessel_fail "$what: $3 ($d pixels differ; $1 against $2)"
}

# --- the session
if [ "$platform" = x11 ]; then
  # The window manager is up (it says so on the root window) before anything is captured:
  # two captures of one row see the same screen.
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for ((i = 0; i < 200; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.02
  done
fi
tessel_fresh_preferences
start=on
[ "$row" = switch ] && start=off
ime_start "$framework" "$start"

# Proven in a plain Qt field first: with Vietnamese on, the keys compose.
prove_plain_field() {
  local answer
  coproc FIELD { "$im_field" 2>"$work/field.err"; }
  read -r -t 10 answer <&"${FIELD[0]}" && [ "$answer" = ready ] ||
    tessel_fail "$what: the plain Qt field did not come up ($(head -c 300 "$work/field.err"))"
  local was
  was=$(ime_state)
  step
  if [ "$row" = switch ]; then
    chord "$(ime_switch_key)"
    sleep 0.3
    [ "$(ime_state)" = on ] || tessel_fail "$what: $(ime_switch_key) does not switch $framework in a plain Qt field here"
  fi
  [ "$(ime_state)" = on ] || ime_set on
  type_keys 'Nguyeexn Traaf'
  sleep 0.3
  echo show >&"${FIELD[1]}"
  read -r -t 5 answer <&"${FIELD[0]}" || tessel_fail "$what: the plain Qt field did not answer"
  exec {FIELD[1]}>&-
  wait "$FIELD_PID" 2>/dev/null || true
  [ "$answer" = "text=[Nguyễn ] composing=[Trầ]" ] ||
    tessel_fail "$what: $framework does not compose in a plain Qt field here ($answer)"
  [ "$(ime_state)" = "$was" ] || ime_set "$was"
}
prove_plain_field
tessel_start "$binary"

case "$row" in
return)
  capture_to "$work/return.png" "note ${note_at[*]}" vietnamese "chord Return"
  capture_to "$work/committed.png" "note ${note_at[*]}" "type_keys 'Nguyeenx Traaf '" "chord Return"
  same "$work/return.png" "$work/committed.png" "Return did not keep the word being composed"
  ;;
click)
  capture_to "$work/want.png" "note ${note_at[*]}" vietnamese "chord Return" "click ${second_at[*]}" "type_keys a" \
    "chord Return"
  capture_to "$work/got.png" "note ${note_at[*]}" vietnamese "click ${second_at[*]}" "type_keys a" "chord Return"
  same "$work/want.png" "$work/got.png" "a click elsewhere did not keep the note as shown, or the next note got some of it"
  ;;
tool)
  capture_to "$work/want.png" "note ${note_at[*]}" vietnamese "chord Return" first_tool "note ${second_at[*]}" \
    "type_keys a" "chord Return"
  capture_to "$work/got.png" "note ${note_at[*]}" vietnamese first_tool "note ${second_at[*]}" "type_keys a" \
    "chord Return"
  same "$work/want.png" "$work/got.png" "a tool button did not keep the note as shown, or the next note got some of it"
  ;;
escape)
  capture_to "$work/want.png" "note ${second_at[*]}" "type_keys a" "chord Return"
  capture_to "$work/got.png" "note ${note_at[*]}" vietnamese "chord Escape" "sleep 0.3" "click ${second_at[*]}" \
    "type_keys a" "chord Return"
  same "$work/want.png" "$work/got.png" "Esc kept some of the note, or the next note got some of it"
  ;;
copy)
  capture_to "$work/want.png" "note ${note_at[*]}" vietnamese "chord Return"
  capture_to "$work/got.png" "note ${note_at[*]}" vietnamese copy_button
  same "$work/want.png" "$work/got.png" "Copy did not keep the word being composed"
  ;;
switch)
  switched() {
    [ "$platform" = x11 ] && {
      chord "$(ime_switch_key)"
      [ "$(ime_state)" = off ] || tessel_fail "$what: with no note open the switch key left the overlay"
    }
    note "${note_at[@]}"
    chord "$(ime_switch_key)"
    sleep 0.3
    [ "$(ime_state)" = on ] || tessel_fail "$what: $(ime_switch_key) inside the note did not turn Vietnamese on"
  }
  capture_to "$work/got.png" switched vietnamese "chord Return"
  capture_to "$work/want.png" "note ${note_at[*]}" vietnamese "chord Return"
  same "$work/want.png" "$work/got.png" "the note typed after the switch key is not the Vietnamese one"
  ;;
saveas)
  before=$(tessel_log_count "saved ")
  overlay_open
  select_region
  chord Return
  # The overlay closes, then the dialog opens (the window manager makes it the active
  # window) with the keyboard focus in its name field.
  dialog_focused() {
    if [ "$platform" = x11 ]; then
      [ "$(xdotool getactivewindow getwindowpid 2>/dev/null)" = "$TESSEL_PID" ]
    else
      # The focused window is the program's and is not the full-screen overlay.
      swaymsg -t get_tree 2>/dev/null | jq -e --argjson pid "$TESSEL_PID" \
        '[.. | objects | select(.focused? == true and .pid? == $pid and .fullscreen_mode? == 0)] | length > 0' >/dev/null
    fi
  }
  for ((i = 0; i < 500; i++)); do
    dialog_focused && break
    sleep 0.02
  done
  dialog_focused || tessel_fail "$what: no save dialog"
  ime_settle
  # The file name is selected in the dialog: typing replaces it.
  type_keys 'Ghi chus'
  chord Return
  for ((i = 0; i < 300; i++)); do
    found=$(find "$HOME" -name 'Ghi chú.png' -print -quit 2>/dev/null)
    [ -n "$found" ] && break
    sleep 0.02
  done
  [ -n "$found" ] || tessel_fail "$what: no 'Ghi chú.png' was saved ($(find "$HOME" -name '*.png' | tr '\n' ' '))"
  ;;
recorder)
  "$TESSEL_BIN" --show shortcut || tessel_fail "$what: tessel --show shortcut failed"
  sleep 1
  conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tessel/Tessel.conf"
  # The record button has the focus: Space presses it.
  chord space
  chord ctrl+e
  chord ctrl+alt+e
  for ((i = 0; i < 200; i++)); do
    grep -q '^hotkey.code=14$' "$conf" && break
    sleep 0.02
  done
  grep -q '^hotkey.code=14$' "$conf" ||
    tessel_fail "$what: Ctrl+Alt+E after a refused Ctrl+E was not recorded ($(grep hotkey "$conf" | tr '\n' ' '))"
  ;;
*)
  echo "unknown row $row" >&2
  exit 2
  ;;
esac
tessel_stop
echo "$what: passed"
