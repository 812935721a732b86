#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: many captures in one run of the program, through `tessel --capture` and real X input.
#   phase 1: capture -> drag a selection -> ten arrows -> Space (quick save), N times
#   phase 2: capture -> Esc, M times
#   phase 3: bursts, B rounds of: 50 capture requests within 100 ms; shortcut presses while
#            the overlay opens; 300 marks in one capture and Space
# Passes when the program never dies, every quick save leaves exactly one new file, resident
# memory at the end is within 10 % of its value after the first ten cycles, and open
# descriptors and SHM segments are back to their count after those ten; at the end SIGTERM
# ends it with status 0 (a sanitizer build checks for leaks then).
#   soak.sh TESSEL_BINARY [--no-rss]      (inside tests/support/xvfb-session.sh)
# TESSEL_SOAK_CYCLES and TESSEL_SOAK_ESC_CYCLES set N and M (300 and 300 without them; ctest
# passes a shorter default in TESSEL_SOAK_DEFAULT_CYCLES); TESSEL_SOAK_BURSTS sets B (3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/tessel-driver.sh"

binary=$1
check_rss=1
[ "${2:-}" = --no-rss ] && check_rss=0
cycles=${TESSEL_SOAK_CYCLES:-${TESSEL_SOAK_DEFAULT_CYCLES:-300}}
esc_cycles=${TESSEL_SOAK_ESC_CYCLES:-$cycles}
bursts=${TESSEL_SOAK_BURSTS:-3}
warm=10
[ "$cycles" -ge "$warm" ] || { echo "TESSEL_SOAK_CYCLES must be at least $warm" >&2; exit 2; }

out="$HOME/Pictures/Annotated"
files() { { find "$out" -maxdepth 1 -name '*.png' 2>/dev/null || true; } | wc -l; }

tessel_seed_terms_seen
tessel_start "$binary"
started=$(date +%s.%N)

for ((n = 1; n <= cycles; n++)); do
  before=$(files)
  tessel_capture
  # A different selection each time, so the picture and its size change.
  x=$((100 + n % 50)); y=$((100 + n % 40))
  tessel_select "$x" "$y" $((x + 400 + n % 97)) $((y + 300 + n % 61))
  tessel_marks 10 "$x" "$y"
  xdotool key space
  tessel_wait_closed
  for ((i = 0; i < 500 && $(files) == before; i++)); do sleep 0.01; done
  [ "$(files)" -eq $((before + 1)) ] || tessel_fail "export cycle $n left $(($(files) - before)) files instead of 1"
  tessel_alive || tessel_fail "the program died in export cycle $n"
  if [ "$n" -eq "$warm" ]; then
    rss_warm=$(tessel_rss); fds_warm=$(tessel_fds); shm_warm=$(tessel_shm); fd_list_warm=$(tessel_fd_list); threads_warm=$(tessel_threads)
  fi
done
export_done=$(date +%s.%N)

for ((n = 1; n <= esc_cycles; n++)); do
  tessel_capture
  xdotool key Escape
  tessel_wait_closed
  tessel_alive || tessel_fail "the program died in cancel cycle $n"
done
esc_done=$(date +%s.%N)
# Settle: anything deferred to the next turns of the event loop has run.
sleep 1
rss_end=$(tessel_rss); fds_end=$(tessel_fds); shm_end=$(tessel_shm); fd_list_end=$(tessel_fd_list); threads_end=$(tessel_threads)

# Waits until no new overlay has come up for half a second (requests dropped or retried have
# all been dealt with), then closes what is open with Esc.
settle_and_close() {
  local last now i
  last=$(tessel_log_count "overlay on screen after ")
  for ((i = 0; i < 100; i++)); do
    sleep 0.5
    now=$(tessel_log_count "overlay on screen after ")
    if [ "$now" -eq "$last" ]; then
      [ "$(tessel_windows)" -eq 0 ] && return 0
      xdotool key Escape
    fi
    last=$now
  done
  tessel_fail "still capturing 50 s after a burst"
}

burst_files=0
for ((n = 1; n <= bursts; n++)); do
  # 50 requests at once, from 50 processes started within about 100 ms.
  requests=()
  for ((k = 0; k < 50; k++)); do
    "$binary" --capture 2>/dev/null &
    requests+=($!)
  done
  wait "${requests[@]}" || true
  settle_and_close
  tessel_alive || tessel_fail "the program died after a burst of requests (round $n)"
  # The shortcut pressed again and again while the overlay opens.
  "$binary" --capture
  xdotool key --delay 15 ctrl+shift+super+2 ctrl+shift+super+2 ctrl+shift+super+2 ctrl+shift+super+2 \
    ctrl+shift+super+2 ctrl+shift+super+2 ctrl+shift+super+2 ctrl+shift+super+2
  settle_and_close
  tessel_alive || tessel_fail "the program died after shortcut presses during an opening (round $n)"
  # 300 marks in one capture, then the quick save.
  before=$(files)
  tessel_capture
  tessel_select 100 100 1300 800
  for ((k = 0; k < 300; k += 50)); do tessel_marks 50 $((100 + k)) 100; done
  xdotool key space
  tessel_wait_closed
  for ((i = 0; i < 500 && $(files) == before; i++)); do sleep 0.01; done
  [ "$(files)" -eq $((before + 1)) ] || tessel_fail "the 300-mark export of round $n left $(($(files) - before)) files"
  burst_files=$((burst_files + 1))
  # The first round sets the mark (a 300-mark canvas reaches further than the cycles above);
  # the later ones must stay there.
  if [ "$n" -eq 1 ]; then
    rss_burst1=$(tessel_rss); fds_burst1=$(tessel_fds); threads_burst1=$(tessel_threads); shm_burst1=$(tessel_shm)
  fi
done
all_done=$(date +%s.%N)

sleep 1
rss_bursts=$(tessel_rss); fds_bursts=$(tessel_fds); threads_bursts=$(tessel_threads); shm_bursts=$(tessel_shm)
written=$(files)

rc=0
tessel_stop 10 || rc=$?

growth=$(awk -v a="$rss_warm" -v b="$rss_end" 'BEGIN { printf "%+.1f", (b - a) * 100 / a }')
echo "soak: $cycles capture-select-ten-marks-export cycles in $(awk -v a="$started" -v b="$export_done" 'BEGIN { printf "%.1f", b - a }') s," \
     "$esc_cycles capture-Esc cycles in $(awk -v a="$export_done" -v b="$esc_done" 'BEGIN { printf "%.1f", b - a }') s," \
     "$bursts burst rounds in $(awk -v a="$esc_done" -v b="$all_done" 'BEGIN { printf "%.1f", b - a }') s"
echo "soak: files written $written (expected $((cycles + burst_files)))"
echo "soak: RSS after $warm cycles ${rss_warm} kB, after all ${rss_end} kB ($growth %)"
echo "soak: open descriptors after $warm cycles $fds_warm, after all $fds_end" \
     "(threads $threads_warm and $threads_end)"
echo "soak: SHM segments after $warm cycles $shm_warm, after all $shm_end"
if [ "$bursts" -gt 0 ]; then
  echo "soak: bursts (50 requests at once, shortcut presses while the overlay opens, 300 marks):" \
       "RSS after round 1 ${rss_burst1} kB, after round $bursts ${rss_bursts} kB;" \
       "descriptors $fds_burst1 -> $fds_bursts (threads $threads_burst1 and $threads_bursts);" \
       "SHM segments $shm_burst1 -> $shm_bursts"
fi
echo "soak: exit status after SIGTERM $rc"

status=0
[ "$written" -eq $((cycles + burst_files)) ] || { echo "FAIL: $written files for $((cycles + burst_files)) exports" >&2; status=1; }
if [ "$check_rss" = 1 ] && [ "$rss_end" -gt $((rss_warm * 110 / 100)) ]; then
  echo "FAIL: resident memory grew by more than 10 %" >&2; status=1
fi
# Every Qt thread holds one eventfd of its event dispatcher; the grab's thread pool starts and
# retires threads as it likes (up to one per core), so descriptors are compared per thread.
if [ $((fds_end - threads_end)) -gt $((fds_warm - threads_warm)) ]; then
  echo "FAIL: open descriptors grew beyond the threads; after $warm cycles (<) and at the end (>):" >&2
  diff <(echo "$fd_list_warm") <(echo "$fd_list_end") >&2 || true
  status=1
fi
[ "$shm_end" -le "$shm_warm" ] || { echo "FAIL: SHM segments grew" >&2; status=1; }
if [ "$bursts" -gt 0 ]; then
  if [ "$check_rss" = 1 ] && [ "$rss_bursts" -gt $((rss_burst1 * 110 / 100)) ]; then
    echo "FAIL: resident memory grew by more than 10 % over the bursts" >&2; status=1
  fi
  [ $((fds_bursts - threads_bursts)) -le $((fds_burst1 - threads_burst1)) ] ||
    { echo "FAIL: open descriptors grew over the bursts" >&2; status=1; }
  [ "$shm_bursts" -le "$shm_burst1" ] || { echo "FAIL: SHM segments grew over the bursts" >&2; status=1; }
fi
[ "$rc" -eq 0 ] || { echo "FAIL: exit status $rc after SIGTERM" >&2; status=1; }
exit $status
