#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What apt would add to a minimal Debian to install each package given: the packages and
# their installed size, with the Recommends (apt's default) and without them. Nothing is
# installed (apt-get -s against the minimal system's dpkg status file).
#   scripts/measure-install.sh STATUS_FILE PACKAGE.deb...
# A minimal system's status file: debootstrap --variant=minbase bookworm DIR, then
# DIR/var/lib/dpkg/status.
set -euo pipefail
status=$1
shift
base=$(grep -c '^Package:' "$status")
echo "minimal system: $base packages"
for deb in "$@"; do
  own=$(dpkg-deb -f "$deb" Installed-Size)
  for mode in recommends no-recommends; do
    opts=(-o "Dir::State::status=$status" -o Debug::NoLocking=1)
    [ "$mode" = no-recommends ] && opts+=(--no-install-recommends)
    plan=$(apt-get -s "${opts[@]}" install "$(readlink -f "$deb")" 2>/dev/null | sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p')
    count=$(grep -c . <<<"$plan" || true)
    others=$(grep -v "^$(dpkg-deb -f "$deb" Package)=" <<<"$plan" || true)
    # One record per package (a version may be listed by several sources).
    kb=$(( own + $( [ -z "$others" ] && echo 0 || apt-cache show $others 2>/dev/null |
        awk '/^Package:/ { p = $2 } /^Installed-Size:/ && !(p in seen) { seen[p]; s += $2 } END { print s + 0 }') ))
    printf '%s, %s: %d packages added (%d in all), %d MB installed\n' \
      "$deb" "$mode" "$count" $((base + count)) $((kb / 1024))
  done
done
