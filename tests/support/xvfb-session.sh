#!/usr/bin/env bash
# Runs a command on a fresh virtual X server inside its own session bus, with HOME, the
# XDG folders and XDG_RUNTIME_DIR in a new temporary folder that is removed afterwards.
#   xvfb-session.sh [--screen WxHxD] [--env K=V]... -- command args...
set -euo pipefail
screen="1440x900x24"
envs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen="$2"; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "xvfb-session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-e2e-XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/home/.config" "$tmp/home/.local/state" "$tmp/home/.local/share" "$tmp/home/.cache" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_STATE_HOME="$tmp/home/.local/state" \
       XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run" \
       TESSEL_TEST_ISOLATED=1 CANBERRA_DRIVER=null LANG=C.UTF-8
# The interface language follows the locale: the tests choose theirs (--env LANG=...).
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES
for kv in "${envs[@]+"${envs[@]}"}"; do export "$kv"; done
# -displayfd lets the server pick a free display number and write it once it accepts
# clients. (xvfb-run -a guesses a free number from lock files: two sessions started at the
# same moment by a parallel ctest can pick the same one, and a test then finds no server or
# another test's.)
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "xvfb-session.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
status=0
dbus-run-session -- "$@" || status=$?
exit $status
