#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on desktops without screencopy, inside tests/support/wayland-session.sh.
#   wayland-desktops-e2e.sh weston|kwin TESSEL_BINARY
# weston (no screencopy, no Screenshot portal): a capture fails with the Wayland alert and
# log lines naming each way tried, and the program lives on.
# kwin: the capture shortcut is registered through the GlobalShortcuts portal, and the
# desktop's press (KWin's shortcut daemon invoking it) starts a capture.
set -euo pipefail
desktop=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tessel-driver.sh"
tessel_seed_terms_seen
tessel_start "$2"

expect_log() {
  grep -q -F -- "$1" "$TESSEL_LOG" || tessel_fail "the log lacks: $1"
}

case "$desktop" in
weston)
  expect_log "grab path: none (screencopy: the compositor does not offer zwlr_screencopy_manager_v1)"
  # The portal's answer (no global shortcuts here) comes after the ready line.
  tessel_wait_log "hotkey ⌃⇧⌘2 failed (-1)" 0 15 || tessel_fail "the shortcut was not found impossible"
  expect_log "hotkey: no GlobalShortcuts portal ("
  "$TESSEL_BIN" --capture || tessel_fail "tessel --capture failed"
  tessel_wait_log "alert: " 0 20 || tessel_fail "no alert within 20 s"
  expect_log "grab: no screencopy (the compositor does not offer zwlr_screencopy_manager_v1) and no Screenshot portal"
  expect_log "gave no image: exit status 1: compositor doesn't support wlr-screencopy-unstable-v1"
  expect_log "alert: Desktop này không cho chương trình khác chụp màn hình"
  tessel_alive || tessel_fail "the program ended after the failed capture"
  ;;
kwin)
  tessel_wait_log "hotkey registered through the GlobalShortcuts portal" 0 20 ||
    tessel_fail "the shortcut was not registered through the portal"
  before=$(tessel_log_count "grab: asking the Screenshot portal")
  # KWin's shortcut daemon presses the shortcut: the portal's component holds it as "capture".
  found=0
  for component in $(gdbus call --session --dest org.kde.kglobalaccel --object-path /kglobalaccel \
                       --method org.kde.KGlobalAccel.allComponents | grep -o "/component/[A-Za-z0-9_]*"); do
    names=$(gdbus call --session --dest org.kde.kglobalaccel --object-path "$component" \
              --method org.kde.kglobalaccel.Component.shortcutNames)
    grep -q "'capture'" <<<"$names" || continue
    gdbus call --session --dest org.kde.kglobalaccel --object-path "$component" \
      --method org.kde.kglobalaccel.Component.invokeShortcut capture >/dev/null
    found=1
  done
  [ $found = 1 ] || tessel_fail "KWin holds no 'capture' shortcut"
  tessel_wait_log "grab: asking the Screenshot portal" "$before" 10 || tessel_fail "the press started no capture"
  ;;
esac
tessel_stop
