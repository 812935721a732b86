#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a client of a fresh headless KWin or weston inside its own session bus,
# with HOME, the XDG folders and XDG_RUNTIME_DIR in a new temporary folder that is removed
# afterwards. (Headless sway has its own script, sway-session.sh.)
#   wayland-session.sh --compositor kwin|weston [--env K=V]... -- command args...
# kwin: kwin_wayland --virtual with one 1440x900 output; the desktop portals the bus starts
# see XDG_CURRENT_DESKTOP=KDE. weston: the headless backend, 1440x900.
# The command sees WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland.
set -euo pipefail
compositor=""
envs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --compositor) compositor="$2"; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "wayland-session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
self=$(readlink -f "$0")
. "$(dirname "$self")/session-common.sh"
if [ -z "${TESSEL_WL_TMP:-}" ]; then
  session_whole_stacks
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-wl-XXXXXX")
  # The document portal mounts a file system in the runtime folder while the bus lives.
  trap 'fusermount3 -u -z "$tmp/run/doc" 2>/dev/null || true; rm -rf "$tmp"' EXIT
  session_home "$tmp" home/Pictures bin
  export TESSEL_WL_TMP="$tmp"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM QT_SCALE_FACTOR XAUTHORITY
  session_envs "${envs[@]+"${envs[@]}"}"
  set +e
  dbus-run-session -- "$self" --compositor "$compositor" -- "$@"
  rc=$?
  set -e
  [ $rc -eq 0 ] || { echo "--- $compositor log"; tail -n 40 "$tmp/compositor.log" 2>/dev/null; } >&2
  exit $rc
fi

tmp=$TESSEL_WL_TMP
export WAYLAND_DISPLAY=tessel-wl
case "$compositor" in
  kwin)
    # The installed binary carries a file capability that an unprivileged or containerised
    # run may not hold; a plain copy under the same name runs anywhere.
    cp "$(command -v kwin_wayland)" "$tmp/bin/kwin_wayland"
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE KDE_FULL_SESSION \
      KDE_SESSION_VERSION QT_QPA_PLATFORM=wayland
    "$tmp/bin/kwin_wayland" --virtual --no-lockscreen --socket "$WAYLAND_DISPLAY" --width 1440 --height 900 \
      >"$tmp/compositor.log" 2>&1 &
    ;;
  weston)
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --width=1440 --height=900 --idle-time=0 \
      >"$tmp/compositor.log" 2>&1 &
    ;;
  *) echo "wayland-session.sh: --compositor kwin or weston" >&2; exit 2 ;;
esac
compositor_pid=$!
session_wait_start "$compositor" $compositor_pid 200 "" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
export QT_QPA_PLATFORM=wayland
set +e
"$@"
rc=$?
set -e
kill $compositor_pid 2>/dev/null || true
wait $compositor_pid 2>/dev/null || true
exit $rc
