#!/usr/bin/env bash
# The part of run-latency.sh that runs inside the sway session.
set -euo pipefail
build=$TESSEL_BENCH_BUILD
runs=$TESSEL_BENCH_RUNS
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/tessel-driver.sh"
coproc INPUT { "$build/tests/wl_input"; }
key() { echo "key $1" >&"${INPUT[1]}"; read -r _ <&"${INPUT[0]}"; }

# Waits until sway's tree holds a visible window of app_id $1; prints the time (ns).
shown() {
  local app=$1 i
  for ((i = 0; i < 2000; i++)); do
    if swaymsg -r -t get_tree | grep -q -E "\"app_id\": ?\"$app\""; then
      date +%s%N
      return 0
    fi
  done
  return 1
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

tessel_seed_terms_seen
tessel_start "$build/tessel"
sleep 1
for ((r = 0; r < runs; r++)); do
  # The baseline: a trivial Qt program from launch to its first paint.
  rm -f "$HOME/note.txt"
  t0=$(date +%s%N)
  "$build/bench/latency/latency-trivial-qt" "$HOME/note.txt" &
  trivial=$!
  for ((i = 0; i < 4000; i++)); do [ -s "$HOME/note.txt" ] && break; sleep 0.001; done
  t1=$(date +%s%N)
  [ -s "$HOME/note.txt" ] || { echo "baseline window never painted" >&2; exit 1; }
  wait $trivial
  echo $(( (t1 - t0) / 1000 )) >>"$HOME/baseline.us"
  # Tessel: the request to the running program, to its overlay mapped.
  t0=$(date +%s%N)
  "$build/tessel" --capture
  t1=$(shown tessel) || { echo "overlay never shown" >&2; exit 1; }
  echo $(( (t1 - t0) / 1000 )) >>"$HOME/tessel.us"
  sleep 0.3
  key 1
  sleep 0.3
done
base=$(median <"$HOME/baseline.us")
tess=$(median <"$HOME/tessel.us")
printf 'runs: %d\n' "$runs"
printf 'trivial Qt window, launch → first paint: median %.1f ms (%.1f–%.1f)\n' "$(bc -l <<<"$base/1000")" \
  "$(sort -n "$HOME/baseline.us" | head -1 | awk '{print $1/1000}')" "$(sort -n "$HOME/baseline.us" | tail -1 | awk '{print $1/1000}')"
printf 'tessel --capture → overlay in the sway tree: median %.1f ms (%.1f–%.1f), %.2f× the baseline\n' "$(bc -l <<<"$tess/1000")" \
  "$(sort -n "$HOME/tessel.us" | head -1 | awk '{print $1/1000}')" "$(sort -n "$HOME/tessel.us" | tail -1 | awk '{print $1/1000}')" \
  "$(bc -l <<<"$tess/$base")"
if command -v flameshot >/dev/null; then
  echo "flameshot: installed; its run is not written yet" >&2
fi
tessel_stop
