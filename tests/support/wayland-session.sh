#!/usr/bin/env bash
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
if [ -z "${TESSEL_WL_TMP:-}" ]; then
  # Qt's Wayland plugin keeps its protocol objects for the life of the process; whole stacks
  # let the sanitizer suppressions name it instead of libwayland (which would hide ours).
  [ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-wl-XXXXXX")
  # The document portal mounts a file system in the runtime folder while the bus lives.
  trap 'fusermount3 -u -z "$tmp/run/doc" 2>/dev/null || true; rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/home/.config" "$tmp/home/.local/state" "$tmp/home/.local/share" "$tmp/home/.cache" \
           "$tmp/home/Pictures" "$tmp/run" "$tmp/bin"
  chmod 700 "$tmp/run"
  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_STATE_HOME="$tmp/home/.local/state" \
         XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run" \
         TESSEL_TEST_ISOLATED=1 CANBERRA_DRIVER=null TESSEL_WL_TMP="$tmp"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM QT_SCALE_FACTOR XAUTHORITY
  for kv in "${envs[@]+"${envs[@]}"}"; do export "$kv"; done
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
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
  kill -0 $compositor_pid 2>/dev/null || { echo "$compositor exited at start" >&2; exit 1; }
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "$compositor did not start" >&2; exit 1; }
export QT_QPA_PLATFORM=wayland
set +e
"$@"
rc=$?
set -e
kill $compositor_pid 2>/dev/null || true
wait $compositor_pid 2>/dev/null || true
exit $rc
