# SPDX-License-Identifier: GPL-3.0-or-later
# The source folders are the program's layers. Each folder is one static library that links
# only the folders below it; tessel_layer() also reads the folder's own sources and stops the
# configuration when one of them includes a header of a folder it does not build on, or a
# native header (X11, xcb, Wayland, Qt's platform API, the desktop portals) outside
# src/platform, so a dependency running back up fails at once instead of linking by luck.
#
#   tessel_layer(NAME FOLDER src/x USES base canvas ... [WIDGETS] [NATIVE])
#
# USES names the folders (relative to src/, e.g. platform/x11) whose headers the folder may
# include; the library links their libraries. Without WIDGETS the library, and everything it
# links, stays free of Qt Widgets. NATIVE allows the native headers.

set(TESSEL_NATIVE_INCLUDE_REGEX "#include <(xcb/|X11/|xkbcommon/|wayland-|qpa/|QtGui/private/|QtGui/qpa/)|#include \"[a-z-]+-client-protocol\\.h\"")
set_property(GLOBAL PROPERTY TESSEL_LAYERS "")

function(tessel_folder_target folder out)
  if(folder STREQUAL "launcher")
    # The launcher's folder builds the small program and its bus client (no Qt).
    set(${out} tessel_client PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" "_" _name "${folder}")
  set(${out} tessel_${_name} PARENT_SCOPE)
endfunction()

function(tessel_layer folder)
  cmake_parse_arguments(L "WIDGETS;NATIVE" "" "USES;SOURCES" ${ARGN})
  tessel_folder_target(${folder} _target)
  add_library(${_target} STATIC ${L_SOURCES})
  target_include_directories(${_target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${_target} PUBLIC Qt6::Core Qt6::Gui)
  foreach(_use ${L_USES})
    tessel_folder_target(${_use} _dep)
    target_link_libraries(${_target} PUBLIC ${_dep})
  endforeach()
  if(L_WIDGETS)
    target_link_libraries(${_target} PUBLIC Qt6::Widgets)
  endif()
  set_property(TARGET ${_target} PROPERTY TESSEL_WIDGETS ${L_WIDGETS})

  # Every include of another folder's header must name a folder in USES.
  file(GLOB _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  set(_allowed ${folder} ${L_USES})
  foreach(_file ${_files})
    file(STRINGS ${_file} _includes REGEX "^#include [\"<]")
    foreach(_line ${_includes})
      if(_line MATCHES "^#include \"([a-z0-9/]+)/[A-Za-z0-9_]+\\.h\"")
        set(_from ${CMAKE_MATCH_1})
        if(NOT _from IN_LIST _allowed)
          file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
          message(FATAL_ERROR "${_rel}: '${_line}' reaches src/${_from}, which src/${folder} does not build on "
            "(it uses: ${L_USES}). Move the code down a layer or pass in what it needs.")
        endif()
      endif()
      if(NOT L_NATIVE AND _line MATCHES "${TESSEL_NATIVE_INCLUDE_REGEX}")
        file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
        message(FATAL_ERROR "${_rel}: '${_line}' is a native header; only src/platform includes those.")
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TESSEL_LAYERS ${_target})
endfunction()

# After every folder is added: no library declared without widgets reaches Qt Widgets
# through anything it links.
function(tessel_check_layers)
  get_property(_layers GLOBAL PROPERTY TESSEL_LAYERS)
  foreach(_target ${_layers})
    get_target_property(_widgets ${_target} TESSEL_WIDGETS)
    if(_widgets)
      continue()
    endif()
    set(_seen)
    set(_todo ${_target})
    while(_todo)
      list(POP_FRONT _todo _t)
      if(_t IN_LIST _seen OR NOT TARGET ${_t})
        continue()
      endif()
      list(APPEND _seen ${_t})
      get_target_property(_libs ${_t} LINK_LIBRARIES)
      if(NOT _libs)
        continue()
      endif()
      foreach(_lib ${_libs})
        if(_lib STREQUAL "Qt6::Widgets")
          message(FATAL_ERROR "${_target} must build without Qt Widgets, but ${_t} links them")
        endif()
        if(_lib MATCHES "^tessel_")
          list(APPEND _todo ${_lib})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()
