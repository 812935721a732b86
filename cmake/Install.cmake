# Where a desktop finds the program, and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS tessel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tessel-app RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessel)
# The session bus starts Tessel by name (`tessel --capture` with none running). Written at
# install time, so Exec names the prefix the files land in (a package's /usr included).
install(CODE "
  set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services\")
  file(MAKE_DIRECTORY \"\${_dir}\")
  file(WRITE \"\${_dir}/org.merrow.tessel.service\"
    \"[D-BUS Service]\\nName=org.merrow.tessel\\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessel\\n\")
  message(STATUS \"Installing: \${_dir}/org.merrow.tessel.service\")
")
install(FILES data/tessel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/tessel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/icons/tessel-symbolic.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)
install(FILES data/org.merrow.tessel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages ship compressed.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/data/tessel.1 > ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz
  DEPENDS data/tessel.1 VERBATIM)
add_custom_target(tessel_manpage ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tessel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane <${TESSEL_FEEDBACK_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Capture a region of the screen and mark it up in place")
set(CPACK_PACKAGE_DESCRIPTION "A tray-resident screenshot and annotation tool: a global shortcut freezes
 the screen, you drag out a region and mark it up with arrows, boxes, text, numbered markers
 and pixelating boxes, then copy it to the clipboard and quick-save it as PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Library dependencies come from dpkg-shlibdeps; the rest are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qt6-wayland: without it Qt falls back to Xwayland in a Wayland session, where keys and the
# clipboard reach Wayland programs only while an X window has focus. grim is the Wayland
# fallback grab; the desktop portal gives the grab and the shortcut on GNOME and KDE. The
# recogniser's language data: Vietnamese and English, the default languages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, libqt6svg6, qt6-wayland, tesseract-ocr-vie, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, imagemagick, qt6-translations-l10n, grim, xdg-desktop-portal")
include(CPack)
