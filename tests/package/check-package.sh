#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb as the README says (a Release build, scripts/build.sh --release, then
# cpack -G DEB) in BUILD/package-release and checks it as a distribution would: lintian
# --pedantic says nothing, the package stays under 2 MB with its binaries stripped, hardened
# and their debug information in tessel-dbgsym, the control fields name what the program
# needs, the licence and changelog are in place, the desktop entry and metainfo validate,
# every shared library comes from a package in Depends, and apt can resolve it. Then it
# installs the build with cmake --install (--prefix and DESTDIR): every installed file is in
# install_manifest.txt and the bus service file names the launcher where it landed.
#   check-package.sh BUILD
# Leaves the package in BUILD/package-release/package/ for the other package tests.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
rel="$build/package-release"
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-pkg-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The README's build, with the default install paths (another package test changes them).
unity=()
[ "${CI:-}" = true ] && unity=(-DCMAKE_UNITY_BUILD=ON)
"$src/scripts/build.sh" --release "$rel" -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_LIBEXECDIR=libexec \
  "${unity[@]+"${unity[@]}"}" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "release build"; }
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$rel/CMakeCache.txt" || fail "the package's build is not a Release build"
rm -rf "$rel/package"
(cd "$rel" && cpack -G DEB -B "$rel/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$rel"/package/tessel_*.deb)
ddeb=$(ls "$rel"/package/tessel-dbgsym_*.ddeb) || fail "no tessel-dbgsym package"
echo "built $(basename "$deb") and $(basename "$ddeb")"
dpkg-deb -I "$deb" | sed -n '1,2p;/Installed-Size/p'

# --- Size, stripping, hardening
# Stripped, the program, the launcher, the fetch helper and the reading module come to about
# 1.1 MB; with their debugging information in it the package would be near 20 MB.
size=$(stat -c %s "$deb")
[ "$size" -lt 2097152 ] || fail "the package is $size bytes, over 2 MB"
root="$work/root"
dpkg-deb -x "$deb" "$root"
dbg="$work/dbgsym"
dpkg-deb -x "$ddeb" "$dbg"
# The program's private files beside it: the reading module it loads at the first reading and
# the feed's download helper.
private="usr/libexec/tessel/libtessel-ocr.so usr/libexec/tessel/tessel-fetch"
for bin in usr/bin/tessel usr/libexec/tessel/tessel-app $private; do
  f="$root/$bin"
  # Each tool's whole output first: grep -q leaving a pipe early would fail it under pipefail.
  kind=$(file -b "$f"); sections=$(readelf -W -S "$f"); notes=$(readelf -n "$f"); header=$(readelf -h "$f")
  segments=$(readelf -W -l "$f"); dynamic=$(readelf -W -d "$f"); symbols=$(readelf -W --dyn-syms "$f")
  grep -q ', stripped' <<<"$kind" || fail "/$bin is not stripped: $kind"
  grep -q '\.debug_info' <<<"$sections" && fail "/$bin still holds debug information"
  id=$(sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p' <<<"$notes")
  [ -n "$id" ] || fail "/$bin has no build id"
  [ -s "$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "tessel-dbgsym lacks the symbols of /$bin"
  grep -q 'Type:.*DYN' <<<"$header" || fail "/$bin is not position-independent"
  grep -q GNU_RELRO <<<"$segments" || fail "/$bin has no read-only relocations"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "/$bin resolves its symbols lazily (no -z now)"
  grep -q __stack_chk_fail <<<"$symbols" || fail "/$bin has no stack protector"
  # Built with the same flags, the two small private files make no call whose buffer size the
  # compiler knows and cannot prove safe, so they have nothing for glibc to check.
  [[ " $private " == *" $bin "* ]] || grep -q '__[a-z]*_chk@' <<<"$symbols" ||
    fail "/$bin uses none of glibc's checked functions"
done

# --- lintian, pedantic: nothing to say (root gets a line of its own on stderr)
lintian --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" >"$work/lintian.tags" || true
if [ -s "$work/lintian.tags" ]; then
  cat "$work/lintian.tags"
  fail "lintian --pedantic has tags for the package"
fi
echo "lintian --pedantic: clean"

# --- Control fields
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
echo "Depends: $depends"
qt=$(dpkg-query -W -f='${Version}' libqt6core6 | sed 's/[+~-].*//')
grep -qF "qt6-base-abi (= $qt)" <<<"$depends" || fail "Depends lacks qt6-base-abi (= $qt): the private Qt API holds for that Qt only"
grep -q qt6-image-formats-plugins <<<"$depends" || fail "Depends lacks the TIFF plugin package"
for lang in vie eng; do
  grep -q "tesseract-ocr-$lang" <<<"$depends" || fail "Depends lacks the $lang language data for reading text"
done
grep -q qt6-wayland <<<"$depends" || fail "Depends lacks qt6-wayland (Wayland sessions fall back to Xwayland)"
grep -q libqt6svg6 <<<"$depends" || fail "Depends lacks libqt6svg6 (the SVG icons' plugins)"
recommends=$(field Recommends)
echo "Recommends: $recommends"
[ "$(tr ',' '\n' <<<"$recommends" | tr -d ' ' | sort | tr '\n' ' ')" = "grim wl-clipboard xdg-desktop-portal xdg-utils " ] ||
  fail "Recommends should be the portal, grim, wl-clipboard and xdg-utils only: $recommends"
suggests=$(field Suggests)
echo "Suggests: $suggests"
for pkg in imagemagick fcitx5-frontend-qt6; do
  grep -qw -- "$pkg" <<<"$suggests" || fail "Suggests lacks $pkg"
done
homepage=$(sed -n 's/^TESSEL_PACKAGE_HOMEPAGE:STRING=//p' "$rel/CMakeCache.txt")
maintainer=$(sed -n 's/^TESSEL_PACKAGE_MAINTAINER:STRING=//p' "$rel/CMakeCache.txt")
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage is not the build setting: $(field Homepage)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is not the build setting: $(field Maintainer)"

# Every shared library the launcher, the program and its private files need must come from a
# package named in Depends.
for soname in $(for bin in usr/bin/tessel usr/libexec/tessel/tessel-app $private; do readelf -d "$root/$bin"; done \
                 | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
  path=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found { print $NF; found = 1 }')
  [ -n "$path" ] || fail "$soname not found on this system"
  # With merged /usr a library may be registered under either of its two paths.
  pkg=$( (dpkg -S "$path" || dpkg -S "$(readlink -f "$path")" || dpkg -S "${path#/usr}") 2>/dev/null \
        | head -n1 | cut -d: -f1)
  [ -n "$pkg" ] || fail "no package owns $soname"
  grep -qF -- "$pkg" <<<"$depends" || fail "Depends lacks $pkg (for $soname)"
done

# --- Contents
for f in usr/bin/tessel usr/libexec/tessel/tessel-app $private usr/share/applications/org.merrow.tessel.desktop \
         usr/share/applications/org.merrow.tessel.editor.desktop \
         usr/share/dbus-1/services/org.merrow.tessel.service \
         usr/share/dbus-1/interfaces/org.merrow.tessel.Capture1.xml \
         usr/share/icons/hicolor/scalable/apps/org.merrow.tessel.svg \
         usr/share/icons/hicolor/symbolic/apps/org.merrow.tessel-symbolic.svg \
         usr/share/metainfo/org.merrow.tessel.metainfo.xml usr/share/man/man1/tessel.1.gz \
         usr/share/doc/tessel/copyright usr/share/doc/tessel/changelog.gz; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
for px in 16 22 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${px}x${px}/apps/org.merrow.tessel.png"
  [[ "$(file -b "$png" 2>/dev/null)" == "PNG image data, $px x $px,"* ]] || fail "no ${px}x${px} PNG icon"
done
copyright="$root/usr/share/doc/tessel/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "the copyright file does not give GPL-3.0-or-later"
grep -qx 'Files: tests/support/fonts/\*' "$copyright" && grep -qx 'License: Bitstream-Vera' "$copyright" ||
  fail "the copyright file does not name the test fonts' licence"
cmp -s "$src/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL's text"
zcat "$root/usr/share/doc/tessel/changelog.gz" >"$work/changelog"
head -n1 "$work/changelog" | grep -q "^tessel ($(field Version)) " ||
  fail "the changelog's last entry is not this version"
grep -qx 'Exec=/usr/bin/tessel' "$root/usr/share/dbus-1/services/org.merrow.tessel.service" \
  || fail "the bus service file does not start /usr/bin/tessel"

desktop="$root/usr/share/applications/org.merrow.tessel.desktop"
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Exec=tessel' "$desktop" && grep -qx 'Icon=org.merrow.tessel' "$desktop" || fail "the entry's Exec or Icon"
grep -q '^Exec=tessel --capture$' "$desktop" || fail "Capture action"
# The editor's entry: in "Open with" for pictures, in no menu.
editor="$root/usr/share/applications/org.merrow.tessel.editor.desktop"
desktop-file-validate "$editor" || fail "the editor's desktop entry"
grep -qx 'Exec=tessel --edit %f' "$editor" && grep -qx 'NoDisplay=true' "$editor" &&
  grep -qx 'MimeType=image/png;image/jpeg;image/webp;' "$editor" || fail "the editor entry's Exec, NoDisplay or MimeType"
main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
       grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[ "$main" -eq 1 ] || fail "the entry has $main main categories (desktops list it once per main category)"
metainfo="$root/usr/share/metainfo/org.merrow.tessel.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "metainfo"; }
[ "$(grep -cv '^$' "$work/appstream.log")" -eq 1 ] && grep -q 'Validation was successful' "$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "appstreamcli validate --pedantic has remarks"; }
for tag in '<project_license>GPL-3.0-or-later</project_license>' '<launchable type="desktop-id">org.merrow.tessel.desktop</launchable>' \
           "<url type=\"homepage\">$homepage</url>" '<developer_name>' '<screenshot type="default">' '<content_rating'; do
  grep -qF "$tag" "$metainfo" || fail "the metainfo lacks $tag"
done
# The screenshots are the README's pictures, at their real sizes.
for shot in overlay settings; do
  wh=$(file -b "$src/docs/$shot.png" | sed -n 's/.*, \([0-9]*\) x \([0-9]*\),.*/width="\1" height="\2"/p')
  grep -q "$wh>[^<]*/$shot.png</image>" "$metainfo" || fail "the metainfo's $shot.png is not $wh"
done
zcat "$root/usr/share/man/man1/tessel.1.gz" >"$work/tessel.1"
grep -q 'org.merrow.tessel' "$work/tessel.1" && grep -q 'Tessel.log' "$work/tessel.1" || fail "man page"
version=$("$root/usr/bin/tessel" --version) || fail "--version"
[[ "$version" == "Tessel "* ]] || fail "unexpected version line: $version"
echo "$version"

# The dependencies must be installable from Debian (simulation: nothing is changed).
if [ "$(id -u)" -eq 0 ]; then
  apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
fi

# --- cmake --install: the manifest lists every file, and the service file follows the prefix
check_manifest() { # ROOT (where the files landed) MANIFEST
  local landed listed
  landed=$(cd "$1" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort)
  listed=$(sed "s|^${2#*:}||" "${2%%:*}" | sort)
  [ "$landed" = "$listed" ] || { diff <(echo "$landed") <(echo "$listed") >&2; fail "install_manifest.txt is not what was installed"; }
}
prefix="$work/prefix with space"
cmake --install "$rel" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install --prefix"; }
check_manifest "$prefix" "$rel/install_manifest.txt:$prefix"
grep -qxF "Exec=$prefix/bin/tessel" "$prefix/share/dbus-1/services/org.merrow.tessel.service" ||
  fail "the service file does not name $prefix/bin/tessel"
[ "$("$prefix/bin/tessel" --version)" = "$version" ] || fail "the launcher in --prefix does not run its program"
DESTDIR="$work/dest" cmake --install "$rel" >"$work/install.log" || { cat "$work/install.log"; fail "DESTDIR install"; }
check_manifest "$work/dest/usr/local" "$rel/install_manifest.txt:/usr/local"
grep -qx 'Exec=/usr/local/bin/tessel' "$work/dest/usr/local/share/dbus-1/services/org.merrow.tessel.service" ||
  fail "under DESTDIR the service file does not name /usr/local/bin/tessel"
[ "$("$work/dest/usr/local/bin/tessel" --version)" = "$version" ] || fail "the launcher under DESTDIR does not run its program"
echo "package ok"
