#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a client of a fresh headless GNOME Shell inside its own session bus and a
# private system bus, with HOME, the XDG folders and XDG_RUNTIME_DIR in a new temporary folder
# that is removed afterwards.
#   gnome-session.sh [--monitor WxH]... [--no-grant] [--env K=V]... -- command args...
# Virtual monitors (default one 1440x900) are laid out side by side in the given order. The
# Screenshot portal is pre-granted to programs outside a sandbox unless --no-grant. PipeWire
# runs, so mutter's RemoteDesktop sessions can start. The shell has the tests' probe extension:
# `org.tessel.TestProbe.Eval` on the session bus runs JavaScript in the shell. The command sees WAYLAND_DISPLAY,
# QT_QPA_PLATFORM=wayland and TESSEL_GNOME_MONITORS ("CONNECTOR X,Y WxH" per monitor).
set -euo pipefail
self=$(readlink -f "$0")
. "$(dirname "$self")/session-common.sh"
if [ -z "${TESSEL_GNOME_TMP:-}" ]; then
  monitors=()
  envs=()
  grant=1
  while [ $# -gt 0 ]; do
    case "$1" in
      --monitor) monitors+=("$2"); shift 2 ;;
      --no-grant) grant=0; shift ;;
      --env) envs+=("$2"); shift 2 ;;
      --) shift; break ;;
      *) echo "gnome-session.sh: unknown option $1" >&2; exit 2 ;;
    esac
  done
  [ ${#monitors[@]} -gt 0 ] || monitors=("1440x900")
  session_whole_stacks
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-gnome-XXXXXX")
  cleanup() {
    [ -n "${system_bus_pid:-}" ] && kill "$system_bus_pid" 2>/dev/null
    fusermount3 -u -z "$tmp/run/doc" 2>/dev/null || true
    rm -rf "$tmp"
  }
  trap cleanup EXIT
  # mutter's login manager code needs a system bus; a private one that allows everything.
  cat >"$tmp/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$tmp/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$tmp/system.conf" --nofork --nopidfile >/dev/null 2>&1 &
  system_bus_pid=$!
  for _ in $(seq 100); do [ -S "$tmp/system_bus" ] && break; sleep 0.02; done
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/system_bus"
  session_home "$tmp" home/Pictures
  export TESSEL_GNOME_TMP="$tmp" TESSEL_GNOME_GRANT=$grant TESSEL_GNOME_LAYOUT="${monitors[*]}"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM QT_SCALE_FACTOR XAUTHORITY
  session_envs "${envs[@]+"${envs[@]}"}"
  set +e
  dbus-run-session -- "$self" "$@"
  rc=$?
  set -e
  [ $rc -eq 0 ] || { echo "--- gnome-shell log"; grep -v -E '^\s*$' "$tmp/shell.log" | tail -n 30; } >&2
  exit $rc
fi

tmp=$TESSEL_GNOME_TMP
read -r -a wanted <<<"$TESSEL_GNOME_LAYOUT"
export WAYLAND_DISPLAY=tessel-gnome XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
# The portals are started by the bus and must see the display.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DBUS_SYSTEM_BUS_ADDRESS
# The tests' probe (support/gnome-shell-probe): the shell's windows and clipboard over D-Bus.
probe=tessel-test-probe@tessel
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$probe"
cp "$(dirname "$self")/gnome-shell-probe/"* "$XDG_DATA_HOME/gnome-shell/extensions/$probe/"
gsettings set org.gnome.shell enabled-extensions "['$probe']"
# No notification banners (the shell puts some up at start) over the pictures the tests compare.
gsettings set org.gnome.desktop.notifications show-banners false
pipewire >"$tmp/pipewire.log" 2>&1 &
pipewire_pid=$!
monitor_args=()
for m in "${wanted[@]}"; do monitor_args+=(--virtual-monitor "$m"); done
gnome-shell --headless --wayland --no-x11 --wayland-display="$WAYLAND_DISPLAY" "${monitor_args[@]}" \
  >"$tmp/shell.log" 2>&1 &
shell_pid=$!
stop() {
  kill $shell_pid $pipewire_pid 2>/dev/null || true
  wait $shell_pid $pipewire_pid 2>/dev/null || true
}
trap stop EXIT
session_wait_start gnome-shell $shell_pid 300 "" grep -q "GNOME Shell started" "$tmp/shell.log"

# The probe extension is enabled during the shell's start; its name may come a moment later.
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.tessel.TestProbe 2>/dev/null | grep -q true && break
  sleep 0.05
done
shell() { gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell "$@" >/dev/null; }
# The overview it opens at start would cover the windows.
shell --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "<false>"

# Monitors side by side in the given order (mutter's own order is not the command line's).
state=$(gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
  --method org.gnome.Mutter.DisplayConfig.GetCurrentState)
serial=$(sed -n 's/^(uint32 \([0-9]*\),.*/\1/p' <<<"$state")
# Each virtual monitor's connector and current mode id, in mutter's order.
mapfile -t connectors < <(grep -o "(('Meta-[0-9]*', '[^']*', '[^']*', '[^']*'), \[('[^']*'" <<<"$state" |
  sed -E "s/^\(\('([^']*)'.*\[\('([^']*)'$/\1 \2/")
layout=""
logical=""
x=0
for m in "${wanted[@]}"; do
  for c in "${connectors[@]}"; do
    mode=${c#* }
    [[ "$mode" == "$m@"* ]] || continue
    name=${c%% *}
    connectors=("${connectors[@]/$c}")
    w=${m%x*}
    h=${m#*x}
    logical+="($x, 0, 1.0, uint32 0, $([ -z "$logical" ] && echo true || echo false), [('$name', '$mode', @a{sv} {})]), "
    layout+="$name $x,0 ${w}x${h}"$'\n'
    x=$((x + w))
    break
  done
done
gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
  --method org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig "$serial" 1 "[${logical%, }]" "{}" >/dev/null
export TESSEL_GNOME_MONITORS="$layout"

if [ "$TESSEL_GNOME_GRANT" = 1 ]; then
  # The Screenshot portal asks the user once; a program outside a sandbox has the empty app id.
  gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot '' "['yes']" >/dev/null
fi

export QT_QPA_PLATFORM=wayland
set +e
"$@"
rc=$?
set -e
exit $rc
