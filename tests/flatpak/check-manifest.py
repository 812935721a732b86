#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The Flatpak manifest, checked offline (no runtime can be downloaded here): its app id is the
# one the desktop entry, the metainfo, the bus service and the program use; it runs the
# launcher on the KDE runtime; it builds the libraries the program needs, from pinned sources,
# before the program, with the recogniser's data where the recogniser looks; its clean-up
# leaves the program and its private files in place; and it asks for
# the sandbox permissions the program needs and no others.
#   check-manifest.py SOURCE_DIR
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

import yaml

src = sys.argv[1]
manifest_path = os.path.join(src, "packaging/flatpak/org.merrow.tessel.yml")
problems = []


def check(ok, what):
    if not ok:
        problems.append(what)


with open(manifest_path) as f:
    manifest = yaml.safe_load(f)

app_id = "org.merrow.tessel"
check(manifest.get("app-id") == app_id, f"app-id is {manifest.get('app-id')!r}, not {app_id}")
for path in ("data/org.merrow.tessel.desktop", "data/org.merrow.tessel.metainfo.xml.in"):
    check(os.path.exists(os.path.join(src, path)), f"{path} is missing: the exported files are named after the app id")
with open(os.path.join(src, "data/org.merrow.tessel.metainfo.xml.in")) as f:
    check(f"<id>{app_id}</id>" in f.read(), "the metainfo's id is not the app id")
with open(os.path.join(src, "src/app/AppMain.cpp")) as f:
    check(f'appId[] = "{app_id}"' in f.read(), "the program's own application id is not the manifest's")
with open(os.path.join(src, "cmake/Install.cmake")) as f:
    check(f"Name={app_id}" in f.read(), "the bus service's name is not the app id")

check(manifest.get("runtime") == "org.kde.Platform" and manifest.get("sdk") == "org.kde.Sdk",
      "not on the KDE runtime and SDK")
check(re.fullmatch(r"6\.[0-9]+", str(manifest.get("runtime-version", ""))) is not None,
      "runtime-version is not a Qt 6 KDE runtime, as a quoted string")
check(manifest.get("command") == "tessel", "the command is not the launcher, tessel")

# The sandbox's permissions: each one the program uses, with what for; nothing else.
needed = {
    "--socket=wayland": "the Wayland display",
    "--socket=fallback-x11": "X11 where no Wayland compositor runs",
    "--share=ipc": "X11 shared memory",
    "--socket=pulseaudio": "the sounds",
    "--share=network": "the notice feed",
    "--talk-name=org.freedesktop.Notifications": "the notification after a save",
    "--talk-name=org.kde.StatusNotifierWatcher": "the tray icon",
    "--filesystem=xdg-pictures/Annotated:create": "the quick saves' folder",
}
finish = manifest.get("finish-args", [])
check(len(finish) == len(set(finish)), "finish-args repeats a permission")
for arg, why in needed.items():
    check(arg in finish, f"finish-args lacks {arg} ({why})")
for arg in finish:
    check(arg in needed, f"finish-args asks for {arg}, which the program does not need")
# Things the sandbox gives anyway or the program must not have, named for a clear message.
for arg in finish:
    check(not arg.startswith("--talk-name=org.freedesktop.portal."), f"{arg}: the portals are reachable anyway")
    check(arg != f"--own-name={app_id}", f"{arg}: the app id's own name is allowed anyway")
    check(not re.match(r"--filesystem=(home|host)", arg), f"{arg}: the whole home or host")

modules = manifest.get("modules", [])
names = [m.get("name") if isinstance(m, dict) else m for m in modules]
for name in ("leptonica", "tesseract", "tessdata", "zxing-cpp", "qrencode", "libcanberra", "tessel"):
    check(name in names, f"no module {name}")
if all(n in names for n in ("leptonica", "tesseract", "tessdata", "tessel")):
    check(names.index("leptonica") < names.index("tesseract") < names.index("tessdata"),
          "leptonica, tesseract and its data are not built in that order")
    check(names[-1] == "tessel", "the program is not built last, after what it links")

for module in modules:
    if not isinstance(module, dict):
        problems.append(f"module {module!r} is not written out in the manifest")
        continue
    name = module.get("name")
    sources = module.get("sources", [])
    check(bool(sources), f"module {name} has no sources")
    for source in sources:
        kind = source.get("type")
        if kind in ("archive", "file"):
            check(str(source.get("url", "")).startswith(("https://", "http://")), f"{name}: a source without a url")
            check(re.fullmatch(r"[0-9a-f]{64}", str(source.get("sha256", ""))) is not None,
                  f"{name}: {source.get('url')} is not pinned by sha256")
        elif kind == "dir":
            where = os.path.normpath(os.path.join(os.path.dirname(manifest_path), source.get("path", "")))
            check(os.path.exists(os.path.join(where, "CMakeLists.txt")) and
                  os.path.exists(os.path.join(where, "src/app/AppMain.cpp")),
                  f"{name}: the dir source {source.get('path')} is not this source tree")
        else:
            problems.append(f"{name}: a source of type {kind}")

by_name = {m.get("name"): m for m in modules if isinstance(m, dict)}
tessel = by_name.get("tessel", {})
opts = tessel.get("config-opts", [])
check(tessel.get("buildsystem") == "cmake-ninja", "the program is not built with CMake and Ninja")
for opt in ("-DCMAKE_BUILD_TYPE=Release", "-DTESSEL_TEST_HOOKS=OFF", "-DTESSEL_TESTS=OFF"):
    check(opt in opts, f"the program's build lacks {opt}")

# flatpak-builder's cleanup deletes what matches after the build: a pattern starting with / is
# a path under /app (the files below it included), any other matches a file's name anywhere. A
# common one such as "*.so" would delete the reading module, "/libexec" the program.
installed = ("/bin/tessel", "/libexec/tessel/tessel-app", "/libexec/tessel/libtessel-ocr.so",
             "/libexec/tessel/tessel-fetch")
patterns = list(manifest.get("cleanup", []))
for module in modules:
    if isinstance(module, dict):
        patterns += module.get("cleanup", [])
for pattern in patterns:
    for path in installed:
        if pattern.startswith("/"):
            hit = fnmatch.fnmatchcase(path, pattern) or path.startswith(pattern.rstrip("/") + "/")
        else:
            hit = fnmatch.fnmatchcase(os.path.basename(path), pattern)
        check(not hit, f"the cleanup pattern {pattern!r} deletes {path}")

# Tesseract built with CMake reads <prefix>/share/tessdata unless told otherwise; the data
# module must put English and Vietnamese there.
tesseract = by_name.get("tesseract", {})
check(not any("TESSDATA_PREFIX" in o for o in tesseract.get("config-opts", [])),
      "tesseract's data folder is moved away from /app/share/tessdata")
data = by_name.get("tessdata", {})
commands = " ".join(data.get("build-commands", []))
files = [os.path.basename(s.get("url", "")) for s in data.get("sources", [])]
for lang in ("eng", "vie"):
    check(f"{lang}.traineddata" in files, f"the data module lacks {lang}.traineddata")
    check(f"{lang}.traineddata" in commands, f"the data module does not install {lang}.traineddata")
check("/app/share/tessdata" in commands, "the data does not go to /app/share/tessdata")

# flatpak-builder's own reading of it, where it is installed.
builder = shutil.which("flatpak-builder")
if builder:
    # It keeps a state folder where it runs: a temporary one.
    with tempfile.TemporaryDirectory() as scratch:
        shown = subprocess.run([builder, "--show-manifest", manifest_path], capture_output=True, text=True,
                               cwd=scratch)
    check(shown.returncode == 0, "flatpak-builder cannot read the manifest: " + shown.stderr.strip())

for p in problems:
    print("FAIL:", p, file=sys.stderr)
if problems:
    sys.exit(1)
print(f"manifest ok: {len(modules)} modules, {len(finish)} permissions"
      + (", read by flatpak-builder" if builder else ""))
