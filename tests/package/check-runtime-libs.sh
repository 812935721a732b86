#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the packaged program loads at run time, on X11 (Xvfb) and on Wayland (headless sway):
# it is started through its launcher under strace, shows the capture overlay once and quits;
# then `tessel --read-text` reads a picture through the reading module. Every shared library
# opened, Qt's plugins and the module's libraries included (dpkg-shlibdeps sees only the
# linked ones), must belong to a package that the package's Depends bring in, directly or
# through what those depend on; the packages Depends names for plugins and for the module
# (qt6-wayland, libqt6svg6, libtesseract5, libzxing2) must really be loaded where they are
# needed, and the reading's libraries must not be loaded by a capture, which reads nothing.
#   check-runtime-libs.sh BUILD      (after package_check, which leaves the package)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
fail() { echo "FAIL: $*" >&2; exit 1; }
deb=$(ls "$build"/package-release/package/tessel_*.deb 2>/dev/null) || fail "no package: run package_check first"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-libs-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The Wayland session runs its command as an unprivileged user when started as root.
chmod 755 "$work"
dpkg-deb -x "$deb" "$work/root"
mkdir -m 777 "$work/traces"

# The program's run, inside a session: start under strace, one capture, quit.
cat >"$work/run.sh" <<'EOF'
set -euo pipefail
source "$1/tessel-driver.sh"
launcher=$2 trace=$3
tessel_seed_terms_seen
# A library is loaded when a file is mapped executable: Qt also opens every plugin of a folder
# to read its metadata, which maps it readable only.
TESSEL_START_WRAP=(strace -f -qq -y -e trace=mmap -e status=successful -o "$trace")
tessel_start "$launcher"
before=$(tessel_log_count "overlay on screen after ")
"$launcher" --capture || tessel_fail "tessel --capture failed"
tessel_wait_log "overlay on screen after " "$before" 15 || tessel_fail "no overlay within 15 s"
# strace's child is the program (the launcher became it by exec).
app=$(pgrep -P "$TESSEL_PID" | head -n1)
[ -n "$app" ] || tessel_fail "the traced program is gone"
kill -TERM "$app"
wait "$TESSEL_PID" || true
# The reading, which loads the module (a process of its own: the trace shows what it loaded).
if [ -n "${4:-}" ]; then
  text=$(strace -f -qq -y -e trace=mmap -e status=successful -o "$trace-read" "$launcher" --read-text "$4") ||
    tessel_fail "tessel --read-text exited with status $?"
  grep -q 'reads this line' <<<"$text" || tessel_fail "tessel --read-text read '$text'"
  echo "tessel --read-text: $text"
fi
EOF
# A picture of one line of text, in the tests' own font.
convert -size 900x120 xc:white -font "$support/fonts/DejaVuSans.ttf" -pointsize 40 -fill black \
  -annotate +20+80 'Tessel reads this line' "$work/line.png"
chmod 644 "$work/line.png"
# The sessions' own daemons are talkative: their output is shown when a run fails.
"$support/xvfb-session.sh" -- bash "$work/run.sh" "$support" "$work/root/usr/bin/tessel" "$work/traces/x11" "$work/line.png" \
  >"$work/x11.log" 2>&1 || { cat "$work/x11.log"; fail "the run on X11"; }
grep -h 'tessel --read-text' "$work/x11.log"
"$support/sway-session.sh" -- bash "$work/run.sh" "$support" "$work/root/usr/bin/tessel" "$work/traces/wayland" \
  >"$work/wayland.log" 2>&1 || { cat "$work/wayland.log"; fail "the run on Wayland"; }

depends=$(dpkg-deb -f "$deb" Depends)
/usr/bin/python3 - "$depends" "$work/traces" "$work/root" <<'EOF'
import os, re, subprocess, sys

depends, traces, package_root = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])

def names(field):
    """Package names of a Depends-style field, every alternative included."""
    out = []
    for part in re.split(r"[,|]", field or ""):
        name = part.strip().split(" ")[0].split(":")[0]
        if name:
            out.append(name)
    return out

# The installed packages: what each depends on, and who provides the virtual ones.
status = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
                        capture_output=True, text=True, check=True).stdout
needs, providers = {}, {}
for line in status.splitlines():
    pkg, deps, provides = (line.split("\t") + ["", ""])[:3]
    needs[pkg] = names(deps)
    for virtual in names(provides):
        providers.setdefault(virtual, []).append(pkg)

closure, todo = set(), names(depends)
while todo:
    pkg = todo.pop()
    for real in [pkg] + providers.get(pkg, []):
        if real not in closure:
            closure.add(real)
            todo.extend(needs.get(real, []))

# Loaded where present, never needed: Qt's xcb plugin takes the cursor theme through
# libXcursor (which brings libXrender) when it is installed, and draws X's own cursors
# without it.
optional = {"libxcursor1", "libxrender1"}

failed = False
loaded = {}
for session in ("x11", "wayland", "x11-read"):
    libs = set()
    for line in open(os.path.join(traces, session), errors="replace"):
        m = re.search(r"mmap\([^,]*, [^,]*, [^,]*PROT_EXEC[^,]*, [^,]*, [0-9]+<([^>]+)>", line)
        # The package's own files (the reading module) are its own, not a dependency's.
        if m and os.path.exists(m.group(1)) and not os.path.realpath(m.group(1)).startswith(package_root + "/"):
            libs.add(os.path.realpath(m.group(1)))
    owners = {}
    for lib in sorted(libs):
        found = subprocess.run(["dpkg", "-S", lib], capture_output=True, text=True)
        if found.returncode != 0 and lib.startswith("/usr/"):
            found = subprocess.run(["dpkg", "-S", lib[4:]], capture_output=True, text=True)
        pkg = found.stdout.split(":")[0].strip() if found.returncode == 0 else ""
        owners[lib] = pkg
        if not pkg:
            print(f"FAIL: {session}: no package owns {lib}", file=sys.stderr)
            failed = True
        elif pkg not in closure and pkg not in optional:
            print(f"FAIL: {session}: {lib} comes from {pkg}, which Depends does not bring in", file=sys.stderr)
            failed = True
    loaded[session] = set(owners.values())
    print(f"{session}: {len(libs)} files loaded from {len(loaded[session])} packages")

for session, pkg in (("wayland", "qt6-wayland"), ("x11", "libqt6svg6"), ("wayland", "libqt6svg6"),
                     ("x11-read", "libtesseract5"), ("x11-read", "libzxing2")):
    if pkg not in loaded[session]:
        print(f"FAIL: {session}: nothing of {pkg} was loaded, though Depends names it for that", file=sys.stderr)
        failed = True
# A capture reads nothing: the module and what it links stay out of the program.
for session in ("x11", "wayland"):
    for pkg in sorted(loaded[session] & {"libtesseract5", "liblept5", "libzxing2"}):
        print(f"FAIL: {session}: {pkg} was loaded by a capture, before any reading", file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
EOF
echo "runtime libraries ok"
