# The parts xvfb-session.sh and xvfb-monitors.sh share; sourced by them, not run.
#   xvfb_begin             a new temporary folder in $tmp, removed (and the server stopped) at exit
#   xvfb_start SCREEN ARG… a fresh Xvfb of SCREEN (WxHxD) with the extra ARGs; exports DISPLAY
#   xvfb_home              HOME, the XDG folders and the test environment inside $tmp, then
#                          the caller's --env pairs (the array envs)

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
  local screen=$1
  shift
  Xvfb -displayfd 3 -nolisten tcp "$@" -screen 0 "$screen" 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -s "$tmp/display" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$tmp/display")"
}

xvfb_home() {
  mkdir -p "$tmp/home/.config" "$tmp/home/.local/state" "$tmp/home/.local/share" "$tmp/home/.cache" "$tmp/run"
  chmod 700 "$tmp/run"
  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_STATE_HOME="$tmp/home/.local/state" \
         XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run" \
         TESSEL_TEST_ISOLATED=1 CANBERRA_DRIVER=null LANG=C.UTF-8
  # The interface language follows the locale: the tests choose theirs (--env LANG=...).
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES
  local kv
  for kv in "${envs[@]+"${envs[@]}"}"; do export "$kv"; done
}
