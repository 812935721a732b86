# SPDX-License-Identifier: GPL-3.0-or-later
# Client code for the Wayland protocols Tessel speaks, generated with wayland-scanner.
#   tessel_wayland_protocols(TARGET xml...)  a static C library with each protocol's header
#   (<name>-client-protocol.h) and its interface tables.
enable_language(C)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

function(tessel_wayland_protocols target)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${_out})
  set(_sources)
  foreach(_xml ${ARGN})
    get_filename_component(_name ${_xml} NAME_WE)
    add_custom_command(
      OUTPUT ${_out}/${_name}-client-protocol.h ${_out}/${_name}-protocol.c
      COMMAND ${WAYLAND_SCANNER} client-header ${_xml} ${_out}/${_name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${_xml} ${_out}/${_name}-protocol.c
      DEPENDS ${_xml} VERBATIM)
    list(APPEND _sources ${_out}/${_name}-client-protocol.h ${_out}/${_name}-protocol.c)
  endforeach()
  add_library(${target} STATIC ${_sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${_out})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
