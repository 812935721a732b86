#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An install with an absolute CMAKE_INSTALL_LIBEXECDIR, as rpm-based distributions configure
# it (/usr/lib/tessel-x here), under DESTDIR: every file is in install_manifest.txt, the bus
# service file names /usr/bin/tessel, `tessel --read-text` reads through the module installed
# beside the program, and `tessel --capture` with no Tessel running finds the program through
# its launcher and opens the overlay. Reconfigures package_check's
# Release build (only the launcher and one source file follow the paths), which package_check
# sets back.
#   check-install-paths.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../.."
support="$here/../support"
rel="$build/package-release"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$rel/CMakeCache.txt" ] || fail "no release build: run package_check first"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-paths-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$src/scripts/build.sh" --release "$rel" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBEXECDIR=/usr/lib/tessel-x \
  >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "release build with an absolute libexecdir"; }
dest="$work/dest"
DESTDIR="$dest" cmake --install "$rel" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
[ -x "$dest/usr/lib/tessel-x/tessel/tessel-app" ] || fail "the program is not in /usr/lib/tessel-x/tessel"
[ -x "$dest/usr/bin/tessel" ] || fail "the launcher is not in /usr/bin"
landed=$(cd "$dest" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort)
listed=$(sort "$rel/install_manifest.txt")
[ "$landed" = "$listed" ] || { diff <(echo "$landed") <(echo "$listed") >&2; fail "install_manifest.txt is not what was installed"; }
grep -qx 'Exec=/usr/bin/tessel' "$dest/usr/share/dbus-1/services/org.merrow.tessel.service" ||
  fail "the service file does not name /usr/bin/tessel"
# The program finds its reading module in its own folder, wherever that was installed.
[ -f "$dest/usr/lib/tessel-x/tessel/libtessel-ocr.so" ] || fail "the reading module is not in /usr/lib/tessel-x/tessel"
[ -x "$dest/usr/lib/tessel-x/tessel/tessel-fetch" ] || fail "the download helper is not in /usr/lib/tessel-x/tessel"
convert -size 900x120 xc:white -font "$support/fonts/DejaVuSans.ttf" -pointsize 40 -fill black \
  -annotate +20+80 'Tessel reads this line' "$work/line.png"
text=$(env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/tessel" --read-text "$work/line.png" 2>&1) ||
  fail "tessel --read-text from the install exited with status $?: $text"
grep -q 'reads this line' <<<"$text" || fail "tessel --read-text from the install read '$text'"
echo "tessel --read-text from the install: $text"

# No Tessel runs in the fresh session and its bus does not know the service file: the
# launcher hands the request to the program, which starts itself and takes it.
cat >"$work/run.sh" <<'SCRIPT'
set -euo pipefail
source "$1/tessel-driver.sh"
launcher=$2
tessel_seed_terms_seen
"$launcher" --capture || tessel_fail "tessel --capture exited with status $?"
tessel_wait_log "overlay on screen after " 0 15 || tessel_fail "no overlay within 15 s of tessel --capture"
# The program that runs is the installed one: the only process whose executable is the
# file in this temporary install.
program=$(readlink -f "$(dirname "$launcher")/../lib/tessel-x/tessel/tessel-app")
app=""
for proc in /proc/[0-9]*; do
  [ "$(readlink "$proc/exe" 2>/dev/null)" = "$program" ] && app=${proc#/proc/}
done
[ -n "$app" ] || tessel_fail "$program is not running"
kill -TERM "$app"
echo "tessel --capture: the overlay opened; the program running is ${program#"$DESTROOT"}"
SCRIPT
"$support/xvfb-session.sh" --env DESTROOT="$dest" -- bash "$work/run.sh" "$support" "$dest/usr/bin/tessel" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log"; fail "tessel --capture from the install"; }
grep -h 'tessel --capture' "$work/run.log"
echo "install paths ok"
