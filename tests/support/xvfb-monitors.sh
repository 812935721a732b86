#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a fresh virtual X server split into several monitors, inside its own
# session bus, with HOME, the XDG folders and XDG_RUNTIME_DIR in a new temporary folder.
#   xvfb-monitors.sh [--screen WxHxD] [--monitor NAME=WxH+X+Y]... [--env K=V]... -- command args...
# Xvfb ignores +xinerama, so the monitors are RandR 1.5 monitors laid over one wide screen.
# The first monitor is the primary one. Default: LEFT=1440x900+0+0 and RIGHT=1280x1024+1440+0
# on a 2720x1024 screen. The server runs with -noreset: without it, it resets when the last
# client leaves and the monitors vanish.
set -euo pipefail
screen="2720x1024x24"
monitors=()
envs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen="$2"; shift 2 ;;
    --monitor) monitors+=("$2"); shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "xvfb-monitors.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "xvfb-monitors.sh: no command given" >&2; exit 2; }
if [ ${#monitors[@]} -eq 0 ]; then
  monitors=("LEFT=1440x900+0+0" "RIGHT=1280x1024+1440+0")
fi

. "$(dirname "$0")/session-common.sh"
xvfb_begin
xvfb_start "$screen" 100 -noreset

# Physical sizes at 96 dpi, so Qt's logical DPI stays at its default.
first=1
for entry in "${monitors[@]}"; do
  name="${entry%%=*}"
  geo="${entry#*=}"
  if ! [[ "$geo" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    echo "xvfb-monitors.sh: bad monitor '$entry' (want NAME=WxH+X+Y)" >&2
    exit 2
  fi
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  wmm=$(( (w * 254 + 480) / 960 )) hmm=$(( (h * 254 + 480) / 960 ))
  if [ $first -eq 1 ]; then
    # Bound to the server's one output, it replaces that output's whole-screen monitor.
    xrandr --setmonitor "*$name" "$w/${wmm}x$h/$hmm+$x+$y" screen >/dev/null
    first=0
  else
    xrandr --setmonitor "$name" "$w/${wmm}x$h/$hmm+$x+$y" none >/dev/null
  fi
done
count=$(xrandr --listmonitors | head -n1 | sed 's/[^0-9]//g')
if [ "$count" != "${#monitors[@]}" ]; then
  echo "xvfb-monitors.sh: expected ${#monitors[@]} monitors, the server has $count" >&2
  xrandr --listmonitors >&2
  exit 1
fi

xvfb_home
# Not exec: the trap has to stop the server afterwards.
status=0
dbus-run-session -- "$@" || status=$?
exit $status
