#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a client of a fresh headless sway inside its own session bus, with HOME,
# the XDG folders and XDG_RUNTIME_DIR in a new temporary folder that is removed afterwards.
#   sway-session.sh [--output WxH[@SCALE]]... [--env K=V]... -- command args...
# Outputs are HEADLESS-1, HEADLESS-2… side by side from the layout origin, in the given order
# (default one 1440x900 at scale 1). sway refuses to run as root: run as root, the script
# makes the unprivileged user tessel-wl and runs sway and the command as that user.
# The command sees WAYLAND_DISPLAY, SWAYSOCK, QT_QPA_PLATFORM=wayland and
# TESSEL_SWAY_OUTPUTS ("NAME X,Y WxH SCALE" per output, layout coordinates, one a line).
set -euo pipefail
self=$(readlink -f "$0")
. "$(dirname "$self")/session-common.sh"

case "${TESSEL_SWAY_STAGE:-}" in
"")
  outputs=()
  envs=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --output) outputs+=("$2"); shift 2 ;;
      --env) envs+=("$2"); shift 2 ;;
      --) shift; break ;;
      *) echo "sway-session.sh: unknown option $1" >&2; exit 2 ;;
    esac
  done
  [ ${#outputs[@]} -gt 0 ] || outputs=("1440x900@1")
  session_whole_stacks
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-sway-XXXXXX")
  chmod 755 "$tmp"
  trap 'rm -rf "$tmp"' EXIT
  as=()
  if [ "$(id -u)" -eq 0 ]; then
    user=tessel-wl
    id -u "$user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" 2>/dev/null ||
      id -u "$user" >/dev/null # another test made it meanwhile
    chown "$user:" "$tmp"
    as=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups --)
    # A sanitizer build's reports go to a folder of the caller's: the user must reach it.
    reports=$(sed -n 's/.*log_path=\([^:]*\)\/[^/:]*.*/\1/p' <<<"${ASAN_OPTIONS:-}")
    [ -n "$reports" ] && [ -d "$reports" ] && chmod 1777 "$reports"
  fi
  session_envs "${envs[@]+"${envs[@]}"}"
  export TESSEL_SWAY_STAGE=user TESSEL_SWAY_TMP="$tmp" TESSEL_SWAY_LAYOUT="${outputs[*]}"
  set +e
  "${as[@]}" "$self" "$@"
  rc=$?
  set -e
  [ $rc -eq 0 ] || { echo "--- sway log"; tail -n 40 "$tmp/sway.log" 2>/dev/null; } >&2
  exit $rc
  ;;
user)
  tmp=$TESSEL_SWAY_TMP
  session_home "$tmp" home/Pictures
  export TESSEL_SWAY_STAGE=bus
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM QT_SCALE_FACTOR XAUTHORITY
  exec dbus-run-session -- "$self" "$@"
  ;;
bus)
  tmp=$TESSEL_SWAY_TMP
  read -r -a wanted <<<"$TESSEL_SWAY_LAYOUT"
  # The cursor hides when still, so grabs taken at different moments hold the same pixels.
  cat >"$tmp/sway.conf" <<EOF
seat * hide_cursor 100
xwayland disable
exec env > $tmp/sway.env.part && mv $tmp/sway.env.part $tmp/sway.env
EOF
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=${#wanted[@]} \
    sway -c "$tmp/sway.conf" >"$tmp/sway.log" 2>&1 &
  sway_pid=$!
  session_wait_start sway $sway_pid 100 "" test -s "$tmp/sway.env"
  WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$tmp/sway.env")
  SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$tmp/sway.env")
  export WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM=wayland
  layout=""
  x=0
  i=1
  for out in "${wanted[@]}"; do
    mode=${out%@*}
    scale=1
    [ "$mode" = "$out" ] || scale=${out#*@}
    swaymsg -q output "HEADLESS-$i" mode "$mode" position "$x" 0 scale "$scale"
    w=${mode%x*}
    h=${mode#*x}
    lw=$(awk -v a="$w" -v s="$scale" 'BEGIN { printf "%d", a / s }')
    lh=$(awk -v a="$h" -v s="$scale" 'BEGIN { printf "%d", a / s }')
    layout+="HEADLESS-$i $x,0 ${lw}x${lh} $scale"$'\n'
    x=$((x + lw))
    i=$((i + 1))
  done
  export TESSEL_SWAY_OUTPUTS="$layout"
  set +e
  "$@"
  rc=$?
  set -e
  swaymsg -q exit 2>/dev/null || true
  wait $sway_pid 2>/dev/null || true
  exit $rc
  ;;
esac
