# SPDX-License-Identifier: GPL-3.0-or-later
# A notice feed for tests and benchmarks that drive the real program: tessel_feed_server
# (tests/faults/feed_server.cpp) on this machine, and feeds written to order.
# Source it after tessel-driver.sh.

# A notice feed on this machine (tessel_feed_server): "stall" never answers, a file is served.
# The server is the program in $feed_server. Sets FEED_URL and FEED_PID; the server goes
# when the script ends.
start_feed_server() {
  local out
  out=$(mktemp "${TMPDIR:-/tmp}/tessel-feed-XXXXXX")
  "$feed_server" "$1" >"$out" &
  FEED_PID=$!
  trap 'kill $FEED_PID 2>/dev/null || true' EXIT
  for ((i = 0; i < 500; i++)); do [ -s "$out" ] && break; sleep 0.01; done
  FEED_URL=$(head -n 1 "$out")
  rm -f "$out"
  [ -n "$FEED_URL" ] || tessel_fail "the feed server did not start"
}

# A feed of COUNT notices for this program, the newest first; EXTRA (JSON objects with a
# leading comma) goes at the end of the list.
write_feed() {
  local count=$1 file=$2 extra=${3:-} i
  {
    printf '{"version": 1, "notices": ['
    for ((i = 0; i < count; i++)); do
      [ "$i" -gt 0 ] && printf ','
      printf '{"id":"n%d","date":"2026-%02d-%02d","products":["tsel"],"title":"Notice %d"}' \
        "$i" $((12 - i % 12)) $((28 - i % 28)) "$i"
    done
    printf '%s]}' "$extra"
  } >"$file"
}
