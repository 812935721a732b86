# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening distributions build with: position-independent executables, a stack
# protector, glibc's checked string and memory functions, format string warnings as
# errors, and relocations resolved at start and then made read-only. The sanitizer and
# fuzzing builds bring their own instrumentation and leave it out.
option(TESSEL_HARDENING "Build with the distributions' hardening flags" ON)
if(TESSEL_HARDENING AND NOT TESSEL_SANITIZE AND NOT TESSEL_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  # The checked functions need the optimiser; an unoptimised build would only warn.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# A Release build keeps its debug information so that CPack can move it into the -dbgsym
# package and ship the program stripped.
option(TESSEL_DEBUGINFO_PACKAGE "Build Release with debug information, for the -dbgsym package" ON)
if(TESSEL_DEBUGINFO_PACKAGE)
  add_compile_options($<$<CONFIG:Release>:-g>)
  # The build tree's path stays out of the program and its debug information.
  add_compile_options($<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
                      $<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>)
endif()
