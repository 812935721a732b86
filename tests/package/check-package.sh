#!/usr/bin/env bash
# Builds the .deb with CPack, unpacks it into a temporary root and checks the install layout:
# the desktop entry and metainfo validate, the icons and man page are in place, the installed
# binary answers --version, and apt can resolve the package's dependencies.
set -euo pipefail
build="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-pkg-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/tessel_*.deb)
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q qt6-image-formats-plugins <<<"$depends" || fail "Depends lacks the TIFF plugin package"
for lang in vie eng; do
  grep -q "tesseract-ocr-$lang" <<<"$depends" || fail "Depends lacks the $lang language data for reading text"
done
grep -q qt6-wayland <<<"$depends" || fail "Depends lacks qt6-wayland (Wayland sessions fall back to Xwayland)"
recommends=$(dpkg-deb -f "$deb" Recommends)
for pkg in grim xdg-desktop-portal; do
  grep -qw -- "$pkg" <<<"$recommends" || fail "Recommends lacks $pkg"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
# Every shared library the launcher and the program need must come from a package named in
# Depends.
for soname in $( (readelf -d "$root/usr/bin/tessel"; readelf -d "$root/usr/libexec/tessel/tessel-app") \
                 | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
  path=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found { print $NF; found = 1 }')
  [ -n "$path" ] || fail "$soname not found on this system"
  # With merged /usr a library may be registered under either of its two paths.
  pkg=$( (dpkg -S "$path" || dpkg -S "$(readlink -f "$path")" || dpkg -S "${path#/usr}") 2>/dev/null \
        | head -n1 | cut -d: -f1)
  [ -n "$pkg" ] || fail "no package owns $soname"
  grep -qF -- "$pkg" <<<"$depends" || fail "Depends lacks $pkg (for $soname)"
done
for f in usr/bin/tessel usr/libexec/tessel/tessel-app usr/share/applications/tessel.desktop \
         usr/share/dbus-1/services/org.merrow.tessel.service \
         usr/share/icons/hicolor/scalable/apps/tessel.svg \
         usr/share/icons/hicolor/symbolic/apps/tessel-symbolic.svg \
         usr/share/metainfo/org.merrow.tessel.metainfo.xml usr/share/man/man1/tessel.1.gz; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
grep -qx 'Exec=/usr/bin/tessel' "$root/usr/share/dbus-1/services/org.merrow.tessel.service" \
  || fail "the bus service file does not start /usr/bin/tessel"
desktop-file-validate "$root/usr/share/applications/tessel.desktop" || fail "desktop entry"
grep -q '^Exec=tessel --capture$' "$root/usr/share/applications/tessel.desktop" || fail "Capture action"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.merrow.tessel.metainfo.xml" || fail "metainfo"
zcat "$root/usr/share/man/man1/tessel.1.gz" >"$work/tessel.1"
grep -q 'org.merrow.tessel' "$work/tessel.1" && grep -q 'Tessel.log' "$work/tessel.1" || fail "man page"
version=$("$root/usr/bin/tessel" --version) || fail "--version"
[[ "$version" == "Tessel "* ]] || fail "unexpected version line: $version"
echo "$version"

# The dependencies must be installable from Debian (simulation: nothing is changed).
if [ "$(id -u)" -eq 0 ]; then
  apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
fi
echo "package ok"
