#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs `tessel --selftest` on the current X display (inside xvfb-session.sh or
# xvfb-monitors.sh, so HOME and the XDG folders are fresh) and checks what a user would see:
# the whole transcript line by line, the exit status, the one PNG in the output folder and
# its pixel size. With --hold it runs the check again with TSEL_HOLD=1 and checks that the
# program stays alive with the overlay on screen, having copied and saved nothing.
#   selftest-e2e.sh --tessel BIN --expected FILE [--status N] [--png WxH]
#                   [--pointer X,Y] [--hold WxH+X+Y]
# In the expected file a line starting with "~ " is an extended regular expression that
# the output line must match; every other line must be equal.
set -uo pipefail

tessel="" expected="" want_status=0 want_png="" pointer="" hold=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tessel) tessel="$2"; shift 2 ;;
    --expected) expected="$2"; shift 2 ;;
    --status) want_status="$2"; shift 2 ;;
    --png) want_png="$2"; shift 2 ;;
    --pointer) pointer="$2"; shift 2 ;;
    --hold) hold="$2"; shift 2 ;;
    *) echo "selftest-e2e.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$tessel" ] && [ -f "$expected" ] || { echo "selftest-e2e.sh: need --tessel and --expected" >&2; exit 2; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The pictures folder moved away from ~/Pictures, so the output folder is seen to follow it.
pictures="$HOME/Screens"
mkdir -p "$XDG_CONFIG_HOME"
printf 'XDG_PICTURES_DIR="%s"\n' "$pictures" > "$XDG_CONFIG_HOME/user-dirs.dirs"
outdir="$pictures/Annotated"
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-selftest-XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -n "$pointer" ]; then
  xdotool mousemove "${pointer%,*}" "${pointer#*,}" || fail "could not move the pointer to $pointer"
fi

status=0
timeout 60 "$tessel" --selftest > "$work/out.txt" 2> "$work/err.txt" || status=$?
echo "== tessel --selftest (status $status)"
cat "$work/out.txt"

if [ "$status" != "$want_status" ]; then
  fail "exit status $status, expected $want_status"
  echo "-- stderr:"; cat "$work/err.txt"
fi

# The transcript, line by line.
mapfile -t got < "$work/out.txt"
mapfile -t want < "$expected"
for i in "${!want[@]}"; do
  line="${got[$i]-<missing>}"
  if [[ "${want[$i]}" == "~ "* ]]; then
    [[ "$line" =~ ${want[$i]#"~ "} ]] || fail "line $((i + 1)): '$line' does not match '${want[$i]#"~ "}'"
  elif [ "$line" != "${want[$i]}" ]; then
    fail "line $((i + 1)): '$line', expected '${want[$i]}'"
  fi
done
[ "${#got[@]}" -gt "${#want[@]}" ] && fail "$(( ${#got[@]} - ${#want[@]} )) lines more than expected"

# What was saved: exactly the announced file after a pass, nothing after a failure.
shopt -s nullglob
pngs=("$outdir"/*.png)
if [ "$want_status" = 0 ]; then
  if [ "${#pngs[@]}" != 1 ]; then
    fail "${#pngs[@]} PNG files in $outdir, expected 1"
  else
    grep -qxF "ok  saved ${pngs[0]}" "$work/out.txt" || fail "the saved-file line does not name ${pngs[0]}"
    if [ -n "$want_png" ]; then
      size=$(identify -format '%wx%h' "${pngs[0]}" 2>/dev/null)
      [ "$size" = "$want_png" ] || fail "the saved PNG is '$size', expected $want_png"
    fi
  fi
else
  [ "${#pngs[@]}" = 0 ] || fail "a failed check saved ${#pngs[@]} file(s) in $outdir"
fi

# Held open: alive after the Return step, the overlay window mapped where expected,
# nothing on the clipboard and nothing saved.
if [ -n "$hold" ]; then
  saved_before=$(find "$outdir" -name '*.png' 2>/dev/null | wc -l)
  TSEL_HOLD=1 "$tessel" --selftest > "$work/hold.txt" 2> "$work/hold-err.txt" &
  pid=$!
  for _ in $(seq 1 300); do
    grep -qxF "ok  Enter opens Save as" "$work/hold.txt" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
  echo "== TSEL_HOLD=1 tessel --selftest"
  cat "$work/hold.txt"
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "the held check did not stay alive"
  else
    [ "$(tail -n1 "$work/hold.txt")" = "ok  Enter opens Save as" ] ||
      fail "the held check's last line is '$(tail -n1 "$work/hold.txt")'"
    window=$(xwininfo -root -children | awk -v g=" $hold " 'index($0, g) {print $1; exit}')
    if [ -z "$window" ]; then
      fail "no window at $hold"; xwininfo -root -children
    else
      xwininfo -id "$window" | grep -q "Map State: IsViewable" || fail "the window at $hold is not on screen"
    fi
    [ -z "$(xclip -selection clipboard -t TARGETS -o 2>/dev/null)" ] || fail "the held check put something on the clipboard"
    [ "$(find "$outdir" -name '*.png' 2>/dev/null | wc -l)" = "$saved_before" ] || fail "the held check saved a file"
    kill "$pid"
  fi
  wait "$pid" 2>/dev/null
fi

if [ "$failures" -gt 0 ]; then
  echo "-- expected:"; cat "$expected"
  exit 1
fi
echo "self-check transcript as expected"
