# SPDX-License-Identifier: GPL-3.0-or-later
# What the session scripts (xvfb-session.sh, xvfb-monitors.sh, sway-session.sh,
# wayland-session.sh, gnome-session.sh) share; sourced by them, not run.
#   session_home TMP [FOLDER]...  HOME, the XDG folders and XDG_RUNTIME_DIR made inside TMP
#                                 (and the FOLDERs under TMP) and exported, with the tests'
#                                 isolation switches
#   session_envs K=V...           exports the caller's --env pairs
#   session_whole_stacks          whole stacks for a sanitizer build's reports
#   session_wait_start NAME PID TRIES LOG CHECK...
#                                 waits for a server or compositor to come up
#   xvfb_begin NAME               a new temporary folder in $tmp, removed (and the X server
#                                 stopped) when the script ends
#   xvfb_start SCREEN TRIES [ARG]...
#                                 a fresh Xvfb of SCREEN (WxHxD) with the ARGs; exports DISPLAY
#   xvfb_home                     session_home for an X session, the language unset, then
#                                 the caller's --env pairs (the array envs)

session_home() {
  local tmp=$1 folder
  shift
  mkdir -p "$tmp/home/.config" "$tmp/home/.local/state" "$tmp/home/.local/share" "$tmp/home/.cache" "$tmp/run"
  for folder in "$@"; do mkdir -p "$tmp/$folder"; done
  chmod 700 "$tmp/run"
  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_STATE_HOME="$tmp/home/.local/state" \
         XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run" \
         TESSEL_TEST_ISOLATED=1 CANBERRA_DRIVER=null
}

session_envs() {
  local kv
  for kv in "$@"; do export "$kv"; done
}

# Qt's Wayland plugin keeps its protocol objects for the life of the process; whole stacks
# let the sanitizer suppressions name it instead of libwayland (which would hide ours).
session_whole_stacks() {
  [ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
}

# Asks CHECK (a command) every 50 ms, TRIES times at the most, while the process PID runs.
# When PID ends first or CHECK never succeeds, the script ends with a line that names NAME
# on stderr (and the content of LOG, when one is given and PID ended).
session_wait_start() {
  local name=$1 pid=$2 tries=$3 log=$4
  shift 4
  for _ in $(seq 1 "$tries"); do
    "$@" 2>/dev/null && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$name exited at start" >&2
      [ -z "$log" ] || cat "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
  "$@" 2>/dev/null || { echo "$name did not start" >&2; exit 1; }
}

xvfb_begin() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-e2e-XXXXXX")
  xvfb_pid=""
  trap xvfb_cleanup EXIT
}

xvfb_cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}

# -displayfd lets the server pick a free display number and write it once it accepts
# clients. (xvfb-run -a guesses a free number from lock files: two sessions started at the
# same moment by a parallel ctest can pick the same one, and a test then finds no server or
# another test's.)
xvfb_start() {
  local screen=$1 tries=$2
  shift 2
  Xvfb -displayfd 3 "$@" -nolisten tcp -screen 0 "$screen" 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  session_wait_start "$(basename "$0"): Xvfb" "$xvfb_pid" "$tries" "$tmp/xvfb.log" test -s "$tmp/display"
  export DISPLAY=":$(head -n1 "$tmp/display")"
}

xvfb_home() {
  session_home "$tmp"
  export LANG=C.UTF-8
  # The interface language follows the locale: the tests choose theirs (--env LANG=...).
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES
  session_envs "${envs[@]+"${envs[@]}"}"
}
