#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The part of run.sh that runs inside the X session.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/support/tessel-driver.sh"
. "$here/../../tests/support/notice-feed.sh"
binary=$TESSEL_BENCH_BINARY
feed_server=$TESSEL_BENCH_FEED_SERVER
conf="$XDG_CONFIG_HOME/Tessel/Tessel.conf"
notices_cache="$XDG_CACHE_HOME/Tessel/notices.json"
tessel_seed_terms_seen

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs COMMAND... and sets ELAPSED to the milliseconds until a visible window whose title
# matches NAME.
ms_until_window() {
  local name=$1 start i
  shift
  start=$(now_ms)
  "$@"
  for ((i = 0; i < 2000; i++)); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 && break
    sleep 0.005
  done
  ELAPSED=$(($(now_ms) - start))
}

# Sets ELAPSED to the milliseconds from `tessel --capture` to the overlay's log line.
ms_until_overlay() {
  local before start
  before=$(tessel_log_count "overlay on screen after ")
  start=$(now_ms)
  "$TESSEL_BIN" --capture
  tessel_wait_log "overlay on screen after " "$before" 10 || tessel_fail "no overlay"
  ELAPSED=$(($(now_ms) - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A window capture
for ((round = 1; round <= TESSEL_BENCH_ROUNDS; round++)); do
  for count in 3 3000; do
    # The download at start fills the cache; the measured start reads it.
    write_feed "$count" "$HOME/feed-$count.json"
    start_feed_server "$HOME/feed-$count.json"
    sed -i '/^notices\./d' "$conf"
    rm -f "$notices_cache"
    TESSEL_START_ENV=(TESSEL_TEST_NOTICES_URL="$FEED_URL")
    tessel_start "$binary"
    for ((i = 0; i < 2000; i++)); do [ -s "$notices_cache" ] && break; sleep 0.01; done
    [ -s "$notices_cache" ] || tessel_fail "the feed of $count was not stored"
    tessel_stop 10 >/dev/null
    kill "$FEED_PID"
    TESSEL_START_ENV=()
    ms_until_window 'Thông báo|Notices' tessel_start "$binary" --show notices
    window[$count]+="$ELAPSED "
    ms_until_overlay
    capture[$count]+="$ELAPSED "
    xdotool key Escape
    tessel_wait_window 1 || true
    tessel_stop 10 >/dev/null
  done
done
# A start with the preferences as they are, and one with 50 MB of junk after them.
cp "$conf" "$HOME/small.conf"
declare -A start
for ((round = 1; round <= TESSEL_BENCH_ROUNDS; round++)); do
  for prefs in normal huge; do
    cp "$HOME/small.conf" "$conf"
    [ "$prefs" = huge ] && head -c $((50 * 1024 * 1024)) /dev/urandom >>"$conf"
    begun=$(now_ms)
    tessel_start "$binary"
    start[$prefs]+="$(($(now_ms) - begun)) "
    tessel_stop 10 >/dev/null
  done
done

# NAME ARRAY SMALL BIG: the medians of both and their ratio.
report() {
  local name=$1 small big
  declare -n runs=$2
  small=$(tr ' ' '\n' <<<"${runs[$3]}" | grep . | median)
  big=$(tr ' ' '\n' <<<"${runs[$4]}" | grep . | median)
  echo "$name: $3 ${small} ms (${runs[$3]% }), $4 ${big} ms (${runs[$4]% }): $(awk -v a="$big" -v b="$small" 'BEGIN { printf "%.2f", a / b }')x"
}
report "notices window" window 3 3000
report "capture over it" capture 3 3000
report "start" start normal huge
