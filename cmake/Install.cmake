# SPDX-License-Identifier: GPL-3.0-or-later
# Where a desktop finds the program, and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS tessel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tessel-app RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessel)
# The recognition module, loaded at the first reading, lives beside the program (its private
# folder): src/ocr/OcrModule.cpp looks for it there.
install(TARGETS tessel_ocr_engine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessel)
# The notice feed's download runs in this helper (src/notices/NoticeFetchMain.cpp).
install(TARGETS tessel-fetch RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessel)
# The session bus starts Tessel by name (`tessel --capture` with none running). Its Exec
# names the launcher where the files land, so the file is written when they are installed
# (a package's /usr, or the --prefix of cmake --install), then installed as every other
# file is, which lists it in install_manifest.txt.
install(CODE "
  set(_bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${_bindir}\")
    set(_bindir \"\${CMAKE_INSTALL_PREFIX}/\${_bindir}\")
  endif()
  file(WRITE \"${CMAKE_BINARY_DIR}/install/org.merrow.tessel.service\"
    \"[D-BUS Service]\\nName=org.merrow.tessel\\nExec=\${_bindir}/tessel\\n\")
")
install(FILES ${CMAKE_BINARY_DIR}/install/org.merrow.tessel.service DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
# The interface scripts capture through, for introspection tools and bindings.
install(FILES ${PROJECT_SOURCE_DIR}/data/dbus/org.merrow.tessel.Capture1.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/interfaces)

# Desktop files are named after the application id, so desktops match the windows (Wayland
# app_id, X11 WM_CLASS) to the entry.
install(FILES data/org.merrow.tessel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Offered in file managers' "Open with" for pictures (`tessel --edit FILE`), not in the menus.
install(FILES data/org.merrow.tessel.editor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/tessel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME org.merrow.tessel.svg)
install(FILES data/icons/tessel-symbolic.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps
  RENAME org.merrow.tessel-symbolic.svg)
# PNG renderings of the icon, for docks, panels and menus that do not draw SVG.
set(TESSEL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icon_pngs)
foreach(_size ${TESSEL_ICON_SIZES})
  set(_png ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}/org.merrow.tessel.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND tessel_icon_png ${CMAKE_CURRENT_SOURCE_DIR}/data/icons/tessel.svg ${_size} ${_png}
    DEPENDS tessel_icon_png data/icons/tessel.svg VERBATIM)
  list(APPEND _icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_target(tessel_icons_png ALL DEPENDS ${_icon_pngs})

configure_file(data/org.merrow.tessel.metainfo.xml.in ${CMAKE_BINARY_DIR}/install/org.merrow.tessel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/org.merrow.tessel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog ship compressed.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/data/tessel.1 > ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz
  DEPENDS data/tessel.1 VERBATIM)
add_custom_target(tessel_manpage ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence: Debian's machine-readable copyright file (the GPL's text is in
# /usr/share/common-licenses), with the changelog in the package's documentation folder.
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/install/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_BINARY_DIR}/install/changelog > ${CMAKE_BINARY_DIR}/install/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/install/changelog VERBATIM)
add_custom_target(tessel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/install/changelog.gz)
install(FILES packaging/debian/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "${TESSEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSEL_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Capture a region of the screen and mark it up in place")
# Each line of the long description is one line as apt shows it; a line that starts with
# two spaces would be shown as written, unwrapped.
set(CPACK_PACKAGE_DESCRIPTION "A tray-resident screenshot and annotation tool: a global shortcut freezes
the screen, you drag out a region and mark it up with arrows, boxes, text,
numbered markers and pixelating boxes, then copy it to the clipboard and
quick-save it as PNG. It reads the text and the QR codes in a selection.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Folders in the package are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The program ships stripped; its debug information goes into tessel-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ${TESSEL_DEBUGINFO_PACKAGE})
# Library dependencies come from dpkg-shlibdeps; the rest are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(cmake/PackageDepends.cmake)
include(CPack)
