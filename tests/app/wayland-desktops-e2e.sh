#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on desktops without screencopy, inside tests/support/wayland-session.sh.
#   wayland-desktops-e2e.sh weston|kwin TESSEL_BINARY
# weston (no screencopy, no Screenshot portal): a capture fails with the Wayland alert and
# log lines naming each way tried, and the program lives on.
# kwin: the capture shortcut is registered through the GlobalShortcuts portal only when the
# desktop gives it a key, again at each of three starts, and the desktop's press (KWin's
# shortcut daemon invoking it) starts a capture each time.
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
  ;;
kwin)
  # Presses the shortcut as KWin's shortcut daemon does: every component holding "capture"
  # invokes it. Fails when none holds it.
  press_capture() {
    local component names found=0
    for component in $(kga /kglobalaccel org.kde.KGlobalAccel.allComponents | grep -o "/component/[A-Za-z0-9_]*"); do
      names=$(kga "$component" org.kde.kglobalaccel.Component.shortcutNames)
      grep -q "'capture'" <<<"$names" || continue
      kga "$component" org.kde.kglobalaccel.Component.invokeShortcut capture >/dev/null
      found=1
    done
    [ $found = 1 ] || tessel_fail "KWin holds no 'capture' shortcut"
  }
  kga() { local path=$1 method=$2; shift 2; gdbus call --session --dest org.kde.kglobalaccel --object-path "$path" --method "$method" "$@"; }
  registered="hotkey registered through the GlobalShortcuts portal"
  # Another component holds the combination first (Ctrl+Shift+Meta+2 as Qt's key code, set
  # present and not loaded from the configuration, flags 2 | 4): the
  # portal's answer lists the shortcut without a key, and the program says so instead of
  # counting it registered.
  squatter="['squatter', 'capture', 'Squatter', 'Capture']"
  kga /kglobalaccel org.kde.KGlobalAccel.doRegister "$squatter" >/dev/null
  key=$((0x10000000 | 0x04000000 | 0x02000000 | 0x32))
  kga /kglobalaccel org.kde.KGlobalAccel.setShortcut "$squatter" "[$key]" 6 >/dev/null
  tessel_start "$2"
  tessel_wait_log "hotkey: the GlobalShortcuts portal bound the shortcut to no key" 0 20 ||
    tessel_fail "a shortcut without a key was not reported"
  [ "$(tessel_log_count "$registered")" = 0 ] || tessel_fail "a shortcut without a key was logged as registered"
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
    tessel_wait_log "$registered (the desktop reports Meta+Ctrl+Shift+2)" $((start - 1)) 20 ||
      tessel_fail "start $start: the shortcut was not registered through the portal"
    before=$(tessel_log_count "grab: asking the Screenshot portal")
    press_capture
    tessel_wait_log "grab: asking the Screenshot portal" "$before" 10 || tessel_fail "start $start: the press started no capture"
    [ $start = 3 ] || tessel_stop
  done
  components=$(kga /kglobalaccel org.kde.KGlobalAccel.allComponents | grep -o "/component/[A-Za-z0-9_]*" | grep -v -e kwin -e KDE_ -e kcm_ -e squatter || true)
  [ "$components" = "/component/org_merrow_tessel" ] || tessel_fail "components of the program: $components"
  # The desktop lists the shortcut in the person's language.
  grep -q "^capture=.*,Capture a region$" "$XDG_CONFIG_HOME/kglobalshortcutsrc" ||
    tessel_fail "the desktop's description: $(grep '^capture=' "$XDG_CONFIG_HOME/kglobalshortcutsrc")"
  ;;
esac
tessel_stop
