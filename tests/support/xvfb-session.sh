#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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
. "$(dirname "$0")/session-common.sh"
xvfb_begin
xvfb_home
xvfb_start "$screen" 200
status=0
dbus-run-session -- "$@" || status=$?
exit $status
