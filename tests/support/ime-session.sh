# SPDX-License-Identifier: GPL-3.0-or-later
# An input method for one test, sourced inside a session script (xvfb-session.sh or
# sway-session.sh, which give a fresh HOME, XDG folders and session bus): a fresh profile in
# $XDG_CONFIG_HOME with Vietnamese (Unikey, Telex) as the only input method besides the US
# keyboard, the daemon started on the test's own bus, QT_IM_MODULE exported for the Qt
# programs started afterwards.
#   ime_start FRAMEWORK on|off   fcitx5 or ibus; Vietnamese on or off at the start
#   ime_state                    prints on or off
#   ime_set on|off               switches from outside, as the framework's command does
#   ime_switch_key               the framework's own key to turn Vietnamese on and off, as
#                                the driver's chord names it (ctrl+space, super+space)
#   ime_settle                   after a field took the focus: waits for the input method
#                                to have it
#   ime_stop                     ends the daemon
# Every function fails with a line on stderr instead of waiting for ever.

IME_FRAMEWORK=
IME_PID=

ime_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

ime_start() {
  IME_FRAMEWORK=$1
  local start=$2 i
  case "$IME_FRAMEWORK" in
  fcitx5)
    mkdir -p "$XDG_CONFIG_HOME/fcitx5/conf"
    cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=unikey

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=unikey
Layout=

[GroupOrder]
0=Default
PROFILE
    local active=False
    [ "$start" = on ] && active=True
    # Ctrl+Space is fcitx5's own switch key (the default, said here so the test does not
    # depend on it).
    printf '[Hotkey/TriggerKeys]\n0=Control+space\n\n[Behavior]\nActiveByDefault=%s\nShareInputState=All\n' \
      "$active" >"$XDG_CONFIG_HOME/fcitx5/config"
    printf 'InputMethod=Telex\n' >"$XDG_CONFIG_HOME/fcitx5/conf/unikey.conf"
    # Only what typing needs: the frontends, the display's module, Unikey.
    fcitx5 --disable all --enable dbus,dbusfrontend,xcb,keyboard,unikey \
      >"$XDG_RUNTIME_DIR/fcitx5.log" 2>&1 &
    IME_PID=$!
    # Asked on the bus, not with fcitx5-remote: asking fcitx5 itself before it owns its name
    # would have the bus start a second one.
    for ((i = 0; i < 200; i++)); do
      ime_on_bus org.fcitx.Fcitx5 && break
      kill -0 "$IME_PID" 2>/dev/null || { cat "$XDG_RUNTIME_DIR/fcitx5.log" >&2; ime_fail "fcitx5 exited at start"; }
      sleep 0.05
    done
    fcitx5-remote >/dev/null 2>&1 || ime_fail "fcitx5 did not start"
    export QT_IM_MODULE=fcitx
    ;;
  ibus)
    # The panel, once up, turns on the first engine of the list: the one asked for.
    local engines="['xkb:us::eng', 'Unikey']"
    [ "$start" = on ] && engines="['Unikey', 'xkb:us::eng']"
    gsettings set org.freedesktop.ibus.general preload-engines "$engines"
    gsettings set org.freedesktop.ibus.general engines-order "$engines"
    gsettings set org.freedesktop.ibus.general.hotkey triggers "['<Super>space']"
    gsettings set org.freedesktop.ibus.engine.unikey input-method 'telex'
    # The panel (ibus-ui-gtk3) binds the switch key on X11; elsewhere nothing would.
    local panel=()
    [ -n "${DISPLAY:-}" ] || panel=(--panel=disable)
    ibus-daemon --replace --emoji-extension=disable "${panel[@]+"${panel[@]}"}" \
      >"$XDG_RUNTIME_DIR/ibus.log" 2>&1 &
    IME_PID=$!
    # Up once it lists its engines (without a panel no engine is set yet).
    for ((i = 0; i < 200; i++)); do
      ibus list-engine 2>/dev/null | grep -q Unikey && break
      kill -0 "$IME_PID" 2>/dev/null || { cat "$XDG_RUNTIME_DIR/ibus.log" >&2; ime_fail "ibus-daemon exited at start"; }
      sleep 0.05
    done
    # On X11 the panel comes up too; it binds the switch key and turns on the first engine.
    if [ ${#panel[@]} -eq 0 ]; then
      for ((i = 0; i < 200; i++)); do
        gdbus call --address "$(ibus address)" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
          --method org.freedesktop.DBus.NameHasOwner org.freedesktop.IBus.Panel 2>/dev/null | grep -q true && break
        sleep 0.05
      done
      [ "$i" -lt 200 ] || ime_fail "the IBus panel did not start"
    fi
    export QT_IM_MODULE=ibus
    ime_set "$start"
    ;;
  *) ime_fail "unknown input method framework $IME_FRAMEWORK" ;;
  esac
  [ "$(ime_state)" = "$start" ] || ime_fail "$IME_FRAMEWORK did not start $start"
}

# Whether NAME has an owner on the session bus.
ime_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

ime_state() {
  case "$IME_FRAMEWORK" in
  fcitx5) [ "$(fcitx5-remote 2>/dev/null)" = 2 ] && echo on || echo off ;;
  ibus) [ "$(ibus engine 2>/dev/null)" = Unikey ] && echo on || echo off ;;
  esac
}

ime_set() {
  local i
  # Asked again until it holds: IBus refuses an engine whose component it has not loaded yet.
  for ((i = 0; i < 100; i++)); do
    case "$IME_FRAMEWORK:$1" in
    fcitx5:on) fcitx5-remote -o ;;
    fcitx5:off) fcitx5-remote -c ;;
    ibus:on) ibus engine Unikey ;;
    ibus:off) ibus engine xkb:us::eng ;;
    esac >/dev/null 2>&1 || true
    [ "$(ime_state)" = "$1" ] && return 0
    sleep 0.05
  done
  ime_fail "$IME_FRAMEWORK did not turn $1"
}

ime_switch_key() {
  case "$IME_FRAMEWORK" in
  fcitx5) echo ctrl+space ;;
  ibus) echo super+space ;;
  esac
}

# fcitx5's Qt plugin tells the daemon of the focus before it hands it a key. Qt's IBus plugin
# says so in a message of its own that the daemon answers in its own time, and keys that
# reach it first pass uncomposed: seen under heavy load as a word typed as its letters. No
# state shows when the daemon has taken it, so the wait is a pause, far longer than the
# message takes on a quiet machine.
ime_settle() {
  case "$IME_FRAMEWORK" in
  ibus) sleep 0.4 ;;
  *) sleep 0.05 ;;
  esac
}

ime_stop() {
  [ -n "$IME_PID" ] || return 0
  kill "$IME_PID" 2>/dev/null || true
  wait "$IME_PID" 2>/dev/null || true
  IME_PID=
}
