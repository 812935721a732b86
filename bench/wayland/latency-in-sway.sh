#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The part of run-latency.sh that runs inside the sway session.
set -euo pipefail
build=$TESSEL_BENCH_BUILD
runs=$TESSEL_BENCH_RUNS
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/tessel-driver.sh"
coproc INPUT { "$build/tests/wl_input"; }
key() { echo "key $1" >&"${INPUT[1]}"; read -r _ <&"${INPUT[0]}"; }

# The session as a sway user has it: D-Bus activated services (the desktop portal and its
# backends) see the compositor, and PipeWire runs (xdg-desktop-portal-wlr exits without it).
# The session type is what a login sets: without it the portal's Qt backend it starts for its
# settings tries X11, which this session has not ("could not load the Qt platform plugin xcb").
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE SWAYSOCK
pipewire_pid=
if command -v pipewire >/dev/null; then
  pipewire >"$HOME/pipewire.log" 2>&1 &
  pipewire_pid=$!
fi
cleanup() {
  [ -z "${flameshot_pid:-}" ] || kill "$flameshot_pid" 2>/dev/null || true
  [ -z "${notifications_pid:-}" ] || kill "$notifications_pid" 2>/dev/null || true
  [ -z "$pipewire_pid" ] || kill "$pipewire_pid" 2>/dev/null || true
}
trap cleanup EXIT

now() { date +%s%N; }
# Waits until sway's tree holds a visible window of app_id $1; prints the time (ns).
shown() {
  local app=$1 i
  for ((i = 0; i < 2000; i++)); do
    if swaymsg -r -t get_tree | grep -q -E "\"app_id\": ?\"$app\""; then
      now
      return 0
    fi
  done
  return 1
}
# Waits until no window of app_id $1 is left (at most about 5 s).
gone() {
  local i
  for ((i = 0; i < 500; i++)); do
    swaymsg -r -t get_tree | grep -q -E "\"app_id\": ?\"$1\"" || return 0
    sleep 0.01
  done
  return 1
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# "median M ms (MIN–MAX)" of a file of microseconds.
summary() {
  printf 'median %.1f ms (%.1f–%.1f)' "$(median <"$1" | awk '{print $1/1000}')" \
    "$(sort -n "$1" | head -1 | awk '{print $1/1000}')" "$(sort -n "$1" | tail -1 | awk '{print $1/1000}')"
}
ratio() { bc -l <<<"$(median <"$1") / $(median <"$2")" | xargs printf '%.2f'; }

# Start → ready line of the program $1, into file $2: the first start of the session (the
# desktop portal not running yet) into $2.cold, then $3 more.
start_to_ready() {
  local bin=$1 out=$2 more=$3 before t0 i
  for ((i = 0; i <= more; i++)); do
    before=$(tessel_log_count "ready, screen recording granted=")
    t0=$(now)
    "$bin" >>"$HOME/tessel-start.err" 2>&1 &
    TESSEL_PID=$!
    TESSEL_BIN=$bin
    until [ "$(tessel_log_count "ready, screen recording granted=")" -gt "$before" ]; do
      tessel_alive || tessel_fail "$bin exited before its ready line"
      [ $(( ($(now) - t0) / 1000000000 )) -lt 20 ] || tessel_fail "$bin: no ready line within 20 s"
      sleep 0.002
    done
    if [ "$i" -eq 0 ]; then echo $(( ($(now) - t0) / 1000 )) >"$out.cold"; else echo $(( ($(now) - t0) / 1000 )) >>"$out"; fi
    tessel_stop
  done
}

tessel_seed_terms_seen

# The baseline: a trivial Qt program from launch to its first paint.
baseline() {
  rm -f "$HOME/note.txt"
  local t0 t1 trivial i
  t0=$(now)
  "$build/bench/latency/latency-trivial-qt" "$HOME/note.txt" &
  trivial=$!
  for ((i = 0; i < 4000; i++)); do [ -s "$HOME/note.txt" ] && break; sleep 0.001; done
  t1=$(now)
  [ -s "$HOME/note.txt" ] || { echo "baseline window never painted" >&2; exit 1; }
  # Its status is not the figure: Qt's Wayland client sometimes aborts in its clean-up when a
  # program quits right after its first frame (wl_proxy_unref's assertion), after the paint.
  wait $trivial || echo "baseline program exited with status $? after its first paint" >>"$HOME/baseline.err"
  echo $(( (t1 - t0) / 1000 )) >>"$HOME/baseline.us"
}

# Start → ready of this build's program, or of the one named in TESSEL_BENCH_START_BIN
# (another build's, to compare: run-latency.sh gives each its own session, so each first start
# is the session's first client of the desktop portal, as at login).
start_bin=${TESSEL_BENCH_START_BIN:-$build/tessel}
start_to_ready "$start_bin" "$HOME/ready.us" 5
for ((r = 0; r < 6; r++)); do baseline; done
report_start() {
  printf 'start → ready line of %s: first start of the session %.1f ms; later starts: %s, %s× the baseline\n' \
    "$start_bin" "$(awk '{print $1/1000}' "$HOME/ready.us.cold")" "$(summary "$HOME/ready.us")" \
    "$(ratio "$HOME/ready.us" "$HOME/baseline.us")"
}
if [ "${TESSEL_BENCH_ONLY_START:-0}" = 1 ]; then
  printf 'trivial Qt window, launch → first paint: %s\n' "$(summary "$HOME/baseline.us")"
  report_start
  exit 0
fi

# Resident memory (MiB) of a process, and whether it maps a GL stack (Mesa's EGL, its drivers,
# LLVM): the program paints in software and should map none of them.
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# (None found is the good case: grep's status 1 must not end the run under pipefail.)
gl_maps() { { grep -o -E '(libEGL_mesa|_dri|libLLVM|libgallium)[^/]*\.so[.0-9]*' "/proc/$1/maps" || true; } | sort -u | tr '\n' ' '; }

tessel_start "$build/tessel"
sleep 1
# The launcher execs the program: its process is the one started.
rss_fresh=$(rss_mib "$TESSEL_PID")
anon_fresh=$(awk '/^Anonymous:/ { printf "%.1f", $2 / 1024 }' "/proc/$TESSEL_PID/smaps_rollup")
for ((r = 0; r < runs; r++)); do
  baseline
  # Tessel: the request to the running program, to its overlay mapped.
  t0=$(now)
  "$build/tessel" --capture
  t1=$(shown org.merrow.tessel) || { echo "overlay never shown" >&2; exit 1; }
  echo $(( (t1 - t0) / 1000 )) >>"$HOME/tessel.us"
  sleep 0.3
  if [ "$r" -eq 0 ]; then
    rss_open=$(rss_mib "$TESSEL_PID")
    gl_open=$(gl_maps "$TESSEL_PID")
  fi
  key 1
  sleep 0.3
  # Idle after the first capture too: what the first overlay reads in once (code, fonts)
  # against what each further capture would add.
  if [ "$r" -eq 0 ]; then
    sleep 2
    rss_first=$(rss_mib "$TESSEL_PID")
  fi
done
sleep 2
rss_after=$(rss_mib "$TESSEL_PID")
# Of that, the private anonymous part (the heap and image buffers), fresh and after.
anon_after=$(awk '/^Anonymous:/ { printf "%.1f", $2 / 1024 }' "/proc/$TESSEL_PID/smaps_rollup")
gl_after=$(gl_maps "$TESSEL_PID")
tessel_stop

# Flameshot's `flameshot gui` against its running daemon, to its capture window mapped. On
# sway it grabs through the desktop portal's Screenshot (xdg-desktop-portal-wlr); where that
# fails it shows no window and says why on its output.
flameshot_runs=0
if command -v flameshot >/dev/null; then
  mkdir -p "$XDG_CONFIG_HOME/flameshot"
  cat >"$XDG_CONFIG_HOME/flameshot/flameshot.ini" <<'INI'
[General]
checkForUpdates=false
showStartupLaunchMessage=false
startupLaunch=false
showDesktopNotification=false
autoCloseIdleDaemon=false
INI
  # Flameshot tells a failed grab in a desktop notification: a stand-in server keeps them.
  notifications_pid=
  if [ -x "$build/tests/app/fake_notification_server" ]; then
    "$build/tests/app/fake_notification_server" >"$HOME/notifications.out" 2>/dev/null &
    notifications_pid=$!
  fi
  flameshot >"$HOME/flameshot-daemon.out" 2>&1 &
  flameshot_pid=$!
  for ((i = 0; i < 500; i++)); do
    busctl --user status org.flameshot.Flameshot >/dev/null 2>&1 && break
    sleep 0.01
  done
  # One run first: it starts the portal's backends, which a running desktop has already.
  for ((r = -1; r < runs; r++)); do
    t0=$(now)
    flameshot gui >"$HOME/flameshot-gui.out" 2>&1 &
    gui=$!
    if ! t1=$(shown flameshot); then
      echo "flameshot: cannot capture on this sway; it showed no capture window. Its output:"
      sed 's/^/  /' "$HOME/flameshot-gui.out" "$HOME/flameshot-daemon.out"
      grep -s '^notify ' "$HOME/notifications.out" | sed 's/^/  /' || true
      # Flameshot grabs through the portal's Screenshot call: ask it the same, and tell its answer.
      timeout 6 gdbus monitor --session --dest org.freedesktop.portal.Desktop >"$HOME/portal.out" 2>&1 &
      monitor=$!
      sleep 0.3
      if gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
           --method org.freedesktop.portal.Screenshot.Screenshot "" "{'interactive': <false>}" \
           >>"$HOME/portal.out" 2>&1; then
        wait "$monitor" 2>/dev/null || true
        if grep -q "Request.Response" "$HOME/portal.out"; then
          echo "  the desktop portal answered a Screenshot request: $(grep -m1 "Request.Response" "$HOME/portal.out")"
        else
          echo "  the desktop portal did not answer a Screenshot request within 6 s"
        fi
      else
        echo "  the desktop portal's Screenshot call failed: $(tail -n 1 "$HOME/portal.out")"
        kill "$monitor" 2>/dev/null || true
      fi
      [ -e /usr/share/xdg-desktop-portal/portals/wlr.portal ] ||
        echo "  (xdg-desktop-portal-wlr is not installed: no portal backend answers Screenshot on sway)"
      [ -n "$pipewire_pid" ] || echo "  (pipewire is not installed: xdg-desktop-portal-wlr exits without it)"
      kill "$gui" 2>/dev/null || true
      break
    fi
    [ "$r" -lt 0 ] || echo $(( (t1 - t0) / 1000 )) >>"$HOME/flameshot.us"
    sleep 0.3
    if [ "$r" -eq 0 ]; then
      # The capture window is the gui process's (or, in some versions, the daemon's own).
      fs_gui=$(rss_mib "$gui" 2>/dev/null || echo 0)
      fs_daemon=$(rss_mib "$flameshot_pid")
    fi
    key 1
    gone flameshot || { echo "flameshot's capture window did not close on Esc" >&2; exit 1; }
    for ((i = 0; i < 300; i++)); do kill -0 "$gui" 2>/dev/null || break; sleep 0.01; done
    kill "$gui" 2>/dev/null || true
    wait "$gui" 2>/dev/null || true
    [ "$r" -lt 0 ] || flameshot_runs=$((flameshot_runs + 1))
  done
else
  echo "flameshot: not installed (apt-get install flameshot xdg-desktop-portal-wlr); not measured"
fi

printf 'runs: %d\n' "$runs"
printf 'trivial Qt window, launch → first paint: %s\n' "$(summary "$HOME/baseline.us")"
printf 'tessel --capture → overlay in the sway tree: %s, %s× the baseline\n' "$(summary "$HOME/tessel.us")" \
  "$(ratio "$HOME/tessel.us" "$HOME/baseline.us")"
if [ "$flameshot_runs" -gt 0 ]; then
  printf 'flameshot gui → its capture window in the sway tree (%d runs): %s, %s× the baseline; tessel --capture is %s× flameshot gui\n' \
    "$flameshot_runs" "$(summary "$HOME/flameshot.us")" "$(ratio "$HOME/flameshot.us" "$HOME/baseline.us")" \
    "$(ratio "$HOME/tessel.us" "$HOME/flameshot.us")"
fi
report_start

# Memory: Tessel idle after start, with its overlay open, and idle again after the runs'
# captures (each closed with Esc); Flameshot's gui process and daemon with its overlay open.
printf 'memory: tessel idle after start %s MiB; overlay open %s MiB; idle 2 s after %d captures %s MiB (%s× the fresh idle)\n' \
  "$rss_fresh" "$rss_open" "$runs" "$rss_after" "$(bc -l <<<"$rss_after / $rss_fresh" | xargs printf '%.2f')"
printf 'memory: tessel idle 2 s after the first capture %s MiB (%s× the fresh idle; after %d captures %s× this); anonymous %s MiB fresh, %s MiB after\n' \
  "$rss_first" "$(bc -l <<<"$rss_first / $rss_fresh" | xargs printf '%.2f')" "$runs" \
  "$(bc -l <<<"$rss_after / $rss_first" | xargs printf '%.2f')" "$anon_fresh" "$anon_after"
printf 'memory: GL libraries mapped with the overlay open: %s; after: %s\n' "${gl_open:-none}" "${gl_after:-none}"
if [ -n "${fs_daemon:-}" ]; then
  fs_total=$(bc -l <<<"$fs_gui + $fs_daemon")
  printf 'memory: flameshot overlay open, gui %s MiB + daemon %s MiB = %s MiB; tessel overlay open is %s× that\n' \
    "$fs_gui" "$fs_daemon" "$fs_total" "$(bc -l <<<"$rss_open / $fs_total" | xargs printf '%.2f')"
fi
