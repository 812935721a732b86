#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on desktops without screencopy, inside tests/support/wayland-session.sh.
#   wayland-desktops-e2e.sh weston|kwin TESSEL_BINARY
#   wayland-desktops-e2e.sh weston-window TESSEL_BINARY FAKE_PORTAL
# weston (no screencopy, no Screenshot portal): a capture fails with the Wayland alert and
# log lines naming each way tried, and the program lives on; --mode window is not possible
# (exit 3, one line on stderr).
# weston-window: weston with a stand-in Screenshot portal whose dialog picks a window
# (tests/support/fake_portal.cpp): --mode window asks the portal interactively and the
# picture is the one picked; a closed dialog is exit 5; without --no-edit the picture opens
# in an editor window.
# kwin: the capture shortcut is registered through the GlobalShortcuts portal only when the
# desktop gives it a key, again at each of three starts, and the desktop's press (KWin's
# shortcut daemon invoking it) starts a capture each time. A component an older version left
# holding the key is removed at start (another program's of a similar name is not), and the
# key works.
set -euo pipefail
desktop=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tessel-driver.sh"
tessel_seed_terms_seen

expect_log() {
  grep -q -F -- "$1" "$TESSEL_LOG" || tessel_fail "the log lacks: $1"
}

case "$desktop" in
weston)
  tessel_start "$2"
  expect_log "grab path: none (screencopy: the compositor does not offer zwlr_screencopy_manager_v1)"
  # The portal's answer (no global shortcuts here) comes after the ready line.
  tessel_wait_log "hotkey ⌃⇧⌘2 failed (-1)" 0 15 || tessel_fail "the shortcut was not found impossible"
  expect_log "hotkey: no GlobalShortcuts portal ("
  "$TESSEL_BIN" --capture || tessel_fail "tessel --capture failed"
  tessel_wait_log "alert: " 0 20 || tessel_fail "no alert within 20 s"
  expect_log "grab: no screencopy (the compositor does not offer zwlr_screencopy_manager_v1) and no Screenshot portal"
  expect_log "gave no image: exit status 1: compositor doesn't support wlr-screencopy-unstable-v1"
  # The log is English whatever the interface language.
  expect_log "alert: This desktop lets no other program take screenshots: it has neither the wlr-screencopy"
  tessel_alive || tessel_fail "the program ended after the failed capture"
  got=0
  "$TESSEL_BIN" --capture --mode window --no-edit --output - >/dev/null 2>"$TESSEL_LOG.err" || got=$?
  [ $got = 3 ] || tessel_fail "--mode window exited $got, not 3"
  grep -q "^tessel: a window capture is not possible on this desktop (wayland)" "$TESSEL_LOG.err" ||
    tessel_fail "--mode window said: $(cat "$TESSEL_LOG.err")"
  [ "$(grep -c '^tessel: ' "$TESSEL_LOG.err")" = 1 ] || tessel_fail "not one line on stderr: $(cat "$TESSEL_LOG.err")"
  ;;
weston-window)
  work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-window-XXXXXX")
  portal_pid=
  trap '[ -n "$portal_pid" ] && kill "$portal_pid" 2>/dev/null; rm -rf "$work"' EXIT
  # Random pixels at a size no output has: the picture is the one picked, pixel for pixel.
  convert -size 321x187 xc: +noise Random -depth 8 "PNG24:$work/picked.png"
  portal() {
    [ -n "$portal_pid" ] && { kill "$portal_pid"; wait "$portal_pid" 2>/dev/null || true; }
    "$3" --pick "$1" >"$work/portal.out" &
    portal_pid=$!
    for ((i = 0; i < 500; i++)); do grep -q '^ready$' "$work/portal.out" 2>/dev/null && return 0; sleep 0.01; done
    tessel_fail "the stand-in portal did not start"
  }
  window() {
    local got=0
    "$TESSEL_BIN" --capture --mode window "$@" >"$work/out" 2>"$work/err" || got=$?
    echo $got
  }
  portal "$work/picked.png" "" "$3"
  tessel_start "$2"
  expect_log "grab path: Screenshot portal"
  [ "$(window --no-edit --output -)" = 0 ] || tessel_fail "--mode window failed: $(cat "$work/err")"
  grep -q '^screenshot interactive=true$' "$work/portal.out" || tessel_fail "the portal was not asked to let the user pick"
  diff=$(compare -metric AE "$work/picked.png" "$work/out" null: 2>&1 || true)
  [ "$diff" = 0 ] || tessel_fail "the picture is not the window picked ($diff pixels differ)"
  portal cancel "" "$3"
  [ "$(window --no-edit --output -)" = 5 ] || tessel_fail "a closed dialog did not exit 5: $(cat "$work/err")"
  [ "$(grep -c '^tessel: ' "$work/err")" = 1 ] || tessel_fail "not one line on stderr: $(cat "$work/err")"
  expect_log "capture: Cancelled: the choice of a window was cancelled"
  portal "$work/picked.png" "" "$3"
  [ "$(window)" = 0 ] || tessel_fail "--mode window without --no-edit failed: $(cat "$work/err")"
  tessel_wait_log "editor: 321x187 picture, 1 open" 0 10 || tessel_fail "no editor window on the window picked"
  tessel_alive || tessel_fail "the program ended"
  ;;
kwin)
  # Presses the shortcut as KWin's shortcut daemon does: every component holding "capture"
  # invokes it. Fails when none holds it. A component left empty may be gone by the time it
  # is asked (kglobalaccel drops it after listing it).
  press_capture() {
    local component names found=0
    for component in $(kga /kglobalaccel org.kde.KGlobalAccel.allComponents | grep -o "/component/[A-Za-z0-9_]*"); do
      names=$(kga "$component" org.kde.kglobalaccel.Component.shortcutNames 2>/dev/null) || continue
      grep -q "'capture'" <<<"$names" || continue
      kga "$component" org.kde.kglobalaccel.Component.invokeShortcut capture >/dev/null
      found=1
    done
    [ $found = 1 ] || tessel_fail "KWin holds no 'capture' shortcut"
  }
  kga() { local path=$1 method=$2; shift 2; gdbus call --session --dest org.kde.kglobalaccel --object-path "$path" --method "$method" "$@"; }
  registered="hotkey registered through the GlobalShortcuts portal"
  key=$((0x10000000 | 0x04000000 | 0x02000000 | 0x32))
  # An older version's session, named after a random token, took the key; it ended with that
  # version (the shortcut is no longer held by a running program).
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.portal.GlobalShortcuts.CreateSession "{'handle_token': <'old1'>, \
    'session_handle_token': <'tessel1296279683'>, 'shortcuts': <[('capture', {'description': \
    <'Chụp một vùng màn hình'>, 'preferred_trigger': <'CTRL+SHIFT+LOGO+2'>})]>}" >/dev/null
  for ((i = 0; i < 100; i++)); do
    [ "$(kga /kglobalaccel org.kde.KGlobalAccel.shortcut "['tessel1296279683', 'capture', '', '']" 2>/dev/null)" = "([$key],)" ] && break
    sleep 0.05
  done
  [ "$(kga /kglobalaccel org.kde.KGlobalAccel.shortcut "['tessel1296279683', 'capture', '', '']")" = "([$key],)" ] ||
    tessel_fail "the older version's component holds no key"
  # Another program's component whose name starts the same way, with a key of its own.
  other="['tessel2024', 'capture', 'Tessel Board', 'Capture the board']"
  other_key=$((0x10000000 | 0x04000000 | 0x02000000 | 0x33))
  kga /kglobalaccel org.kde.KGlobalAccel.doRegister "$other" >/dev/null
  kga /kglobalaccel org.kde.KGlobalAccel.setShortcut "$other" "[$other_key]" 4 >/dev/null
  tessel_start "$2"
  tessel_wait_log "$registered (the desktop reports Meta+Ctrl+Shift+2)" 0 20 ||
    tessel_fail "the shortcut was not registered with an older version's component holding the key"
  removed="hotkey: removed the KDE shortcut components older versions left"
  [ "$(tessel_log_count "$removed (tessel1296279683); binding again")" = 1 ] || tessel_fail "no line says what was removed"
  kga /kglobalaccel org.kde.KGlobalAccel.allComponents | grep -q "/component/tessel1296279683" &&
    tessel_fail "the older version's component is left"
  [ "$(kga /kglobalaccel org.kde.KGlobalAccel.shortcut "$other")" = "([$other_key],)" ] ||
    tessel_fail "another program's component was touched"
  [ "$(kga /kglobalaccel org.kde.KGlobalAccel.shortcut "['org_merrow_tessel', 'capture', '', '']")" = "([$key],)" ] ||
    tessel_fail "the program's component holds no key"
  before=$(tessel_log_count "grab: asking the Screenshot portal")
  kga /component/org_merrow_tessel org.kde.kglobalaccel.Component.invokeShortcut capture >/dev/null
  tessel_wait_log "grab: asking the Screenshot portal" "$before" 10 || tessel_fail "the key started no capture"
  tessel_stop
  # The key goes again, for what follows.
  kga /kglobalaccel org.kde.KGlobalAccel.unregister org_merrow_tessel capture >/dev/null
  # Another component holds the combination first (Ctrl+Shift+Meta+2 as Qt's key code, set
  # present and not loaded from the configuration, flags 2 | 4): the
  # portal's answer lists the shortcut without a key, and the program says so instead of
  # counting it registered.
  squatter="['squatter', 'capture', 'Squatter', 'Capture']"
  kga /kglobalaccel org.kde.KGlobalAccel.doRegister "$squatter" >/dev/null
  kga /kglobalaccel org.kde.KGlobalAccel.setShortcut "$squatter" "[$key]" 6 >/dev/null
  tessel_start "$2"
  tessel_wait_log "hotkey: the GlobalShortcuts portal bound the shortcut to no key" 0 20 ||
    tessel_fail "a shortcut without a key was not reported"
  [ "$(tessel_log_count "$registered")" = 1 ] || tessel_fail "a shortcut without a key was logged as registered"
  [ "$(tessel_log_count "$removed")" = 1 ] || tessel_fail "another program's component was taken for an older version's"
  tessel_stop
  # The person frees the combination and gives it to the program in the desktop's shortcut
  # settings (what System Settings → Shortcuts does through kglobalaccel).
  kga /kglobalaccel org.kde.KGlobalAccel.unregister squatter capture >/dev/null
  kga /kglobalaccel org.kde.KGlobalAccel.setShortcut "['org_merrow_tessel', 'capture', 'org_merrow_tessel', 'Capture']" \
    "[$key]" 4 >/dev/null
  # The desktop keeps that binding across restarts: each start finds it again under the same
  # component, and the desktop's press starts a capture.
  for start in 1 2 3; do
    tessel_start "$2"
    tessel_wait_log "$registered (the desktop reports Meta+Ctrl+Shift+2)" $start 20 ||
      tessel_fail "start $start: the shortcut was not registered through the portal"
    before=$(tessel_log_count "grab: asking the Screenshot portal")
    press_capture
    tessel_wait_log "grab: asking the Screenshot portal" "$before" 10 || tessel_fail "start $start: the press started no capture"
    [ $start = 3 ] || tessel_stop
  done
  components=$(kga /kglobalaccel org.kde.KGlobalAccel.allComponents | grep -o "/component/[A-Za-z0-9_]*" | grep -v -e kwin -e KDE_ -e kcm_ -e squatter -e tessel2024 || true)
  [ "$components" = "/component/org_merrow_tessel" ] || tessel_fail "components of the program: $components"
  # The desktop lists the shortcut in the person's language (kglobalaccel writes its file a
  # moment after the change).
  for ((i = 0; i < 100; i++)); do
    grep -q "^capture=.*,Capture a region$" "$XDG_CONFIG_HOME/kglobalshortcutsrc" 2>/dev/null && break
    sleep 0.05
  done
  grep -q "^capture=.*,Capture a region$" "$XDG_CONFIG_HOME/kglobalshortcutsrc" ||
    tessel_fail "the desktop's description: $(grep '^capture=' "$XDG_CONFIG_HOME/kglobalshortcutsrc")"
  ;;
esac
tessel_stop
