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
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home/.config" "$tmp/home/.local/state" "$tmp/home/.local/share" "$tmp/home/.cache" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_STATE_HOME="$tmp/home/.local/state" \
       XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run" \
       TESSEL_TEST_ISOLATED=1 CANBERRA_DRIVER=null LANG=C.UTF-8
# The interface language follows the locale: the tests choose theirs (--env LANG=...).
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES
for kv in "${envs[@]+"${envs[@]}"}"; do export "$kv"; done
exec xvfb-run -a -s "-screen 0 $screen -nolisten tcp" dbus-run-session -- "$@"
