#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures Tessel's capture latencies and memory beside Flameshot's, on a virtual X server of
# its own per configuration, and writes a Markdown summary.
#   bench/latency/run-latency.sh [--runs N] [--configs "1440x900 3840x2160 3840x2160@2"]
#                                [--jobs N]
#                                [--build DIR] [--out DIR] [--tessel PATH] [--no-peer]
#                                [--only start,overlay,space,full] [--scene photo|text]
#                                [--memory-cycles N] [--memory-late S]
# A configuration is WIDTHxHEIGHT, with @2 for QT_SCALE_FACTOR=2. The results land in
# OUT/results.tsv (every sample) and OUT/summary.md (medians, spreads, ratios). Each
# configuration also measures idle memory before and after captures beside Flameshot's idle
# daemon (memory-cycles.sh: 10 capture+Space, then N with ten arrows each, 200 by default;
# --memory-late S reads it again S seconds later; N=0 leaves the memory rounds out).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

runs=20
configs="1440x900 3840x2160 1440x900@2 3840x2160@2"
build="$root/build-latency"
out=""
tessel=""
scene_kind=photo
jobs="$(nproc)"
probe_args=()
memory_cycles=200
memory_late=0
if [ "${1:-}" != "--inside" ]; then
  while [ $# -gt 0 ]; do
    case "$1" in
      --runs) runs="$2"; shift 2 ;;
      --configs) configs="$2"; shift 2 ;;
      --build) build="$2"; shift 2 ;;
      --out) out="$2"; shift 2 ;;
      --tessel) tessel="$2"; shift 2 ;;
      --no-peer) probe_args+=(--no-peer); shift ;;
      --only) probe_args+=(--only "$2"); shift 2 ;;
      --scene) scene_kind="$2"; shift 2 ;;
      --jobs) jobs="$2"; shift 2 ;;
      --memory-cycles) memory_cycles="$2"; shift 2 ;;
      --memory-late) memory_late="$2"; shift 2 ;;
      *) echo "run-latency.sh: unknown option $1" >&2; exit 2 ;;
    esac
  done
fi

# Inside one session: HOME and the XDG folders are fresh; set up the peer and measure.
if [ "${1:-}" = "--inside" ]; then
  shift
  mkdir -p "$XDG_CONFIG_HOME/flameshot"
  # No update check (it would go to the network), no welcome text, no notifications:
  # the peer's capture path as a configured user meets it.
  cat > "$XDG_CONFIG_HOME/flameshot/flameshot.ini" <<'INI'
[General]
checkForUpdates=false
showStartupLaunchMessage=false
startupLaunch=false
showDesktopNotification=false
autoCloseIdleDaemon=false
INI
  exec "$@"
fi

if ! command -v flameshot >/dev/null 2>&1 && [[ " ${probe_args[*]-} " != *" --no-peer "* ]]; then
  echo "== installing the peer (flameshot)"
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq flameshot
fi

echo "== build ($build)"
"$root/scripts/ensure-deps.sh" --tests
# The notice feed points at a closed loopback port, and the test build's guard keeps every
# download on this machine: the launch still makes its one HTTPS request, as a real start
# does, but nothing leaves the machine (the placeholder host would be looked up in DNS).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_TESTS=OFF \
  -DTESSEL_TEST_HOOKS=ON -DTESSEL_NOTICES_URL=https://127.0.0.1:9/notices.json -DTESSEL_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tessel latency-probe latency-trivial-qt latency-qt-tools
bin="$build/bench/latency"
[ -n "$tessel" ] || tessel="$build/tessel"

[ -n "$out" ] || out="$build/latency-results/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
: > "$out/results.tsv"

for config in $configs; do
  size="${config%@*}"
  scale=1
  [ "$config" != "$size" ] && scale="${config#*@}"
  width="${size%x*}"
  height="${size#*x}"
  name="$size"
  [ "$scale" != 1 ] && name="$size, QT_SCALE_FACTOR=$scale"
  echo "== $name"
  scene="$out/scene-$size-$scene_kind.bgrx"
  kind=()
  [ "$scene_kind" = text ] && kind=(text)
  [ -f "$scene" ] || QT_QPA_PLATFORM=offscreen "$bin/latency-qt-tools" scene "$width" "$height" "$scene" "${kind[@]+"${kind[@]}"}"
  work="$out/work-${config/@/-at}"
  mkdir -p "$work"
  envs=()
  [ "$scale" != 1 ] && envs=(--env "QT_SCALE_FACTOR=$scale")
  "$root/tests/support/xvfb-session.sh" --screen "${size}x24" "${envs[@]+"${envs[@]}"}" -- \
    "$here/run-latency.sh" --inside "$bin/latency-probe" measure --config "$name" --runs "$runs" \
      --out "$out/results.tsv" --work "$work" --tessel "$tessel" \
      --trivial "$bin/latency-trivial-qt" --qt-tools "$bin/latency-qt-tools" --scene "$scene" \
      "${probe_args[@]+"${probe_args[@]}"}"
  if [ "$memory_cycles" -gt 0 ]; then
    "$root/tests/support/xvfb-session.sh" --screen "${size}x24" "${envs[@]+"${envs[@]}"}" -- \
      "$here/run-latency.sh" --inside "$here/memory-cycles.sh" "$tessel" "$name" "$out/results.tsv" \
        "$memory_cycles" 2 "$memory_late"
  fi
done

"$bin/latency-probe" report "$out/results.tsv" > "$out/summary.md"
echo "== summary ($out/summary.md)"
cat "$out/summary.md"
