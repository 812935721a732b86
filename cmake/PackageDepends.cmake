# SPDX-License-Identifier: GPL-3.0-or-later
# What the Debian package needs besides the libraries dpkg-shlibdeps finds (CPack adds
# those), and what it recommends and suggests.
#
# Depends, loaded at run time:
# - qt6-wayland: without it Qt falls back to Xwayland in a Wayland session, where keys and
#   the clipboard reach Wayland programs only while an X window has focus;
# - libqt6svg6: its plugins draw the SVG icons (the window's, the tray's, the toolbar's);
# - qt6-image-formats-plugins: the TIFF copy of the picture on the clipboard;
# - libcanberra0: the sounds, loaded by the first one (dpkg-shlibdeps cannot see it);
# - the recogniser's language data, Vietnamese and English, the default languages;
# - qt6-base-abi (= the Qt built against): the platform code uses Qt's private API
#   (qpa/qplatformscreen.h, Qt6::GuiPrivate), which holds only for that exact Qt.
set(TESSEL_DEB_DEPENDS
  "qt6-base-abi (= ${Qt6Core_VERSION})"
  qt6-wayland
  libqt6svg6
  qt6-image-formats-plugins
  libcanberra0
  tesseract-ocr-vie
  tesseract-ocr-eng)
# Recommends, what most installs want: the desktop portal (the grab and the shortcut on GNOME
# and KDE, files and autostart in a sandbox), grim (the fallback grab on wlroots desktops),
# wl-clipboard (wl-paste reads the clipboard for the tray's editor item on Wayland, where no
# window of the program has the focus) and xdg-utils (xdg-open shows the folder of a saved
# picture).
set(TESSEL_DEB_RECOMMENDS xdg-desktop-portal grim wl-clipboard xdg-utils)
# Suggests: ImageMagick's import, the fallback grab on X11 when the X server's own grab fails
# (rare, and it brings some fifty packages); the fcitx input method's Qt 6 frontend (ibus's
# is part of Qt); Qt's translations of its own dialogs.
set(TESSEL_DEB_SUGGESTS imagemagick fcitx5-frontend-qt6 qt6-translations-l10n)

list(JOIN TESSEL_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN TESSEL_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
list(JOIN TESSEL_DEB_SUGGESTS ", " CPACK_DEBIAN_PACKAGE_SUGGESTS)
