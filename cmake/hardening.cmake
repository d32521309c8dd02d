# SPDX-License-Identifier: GPL-3.0-or-later
# Release builds get the protections of a Debian package: both programs parse what
# arrives from the network. The flags come from dpkg-buildflags where it is installed,
# so that they follow the distribution's policy; what an older dpkg does not hand out
# yet (Debian 12's has no stack-clash or control-flow protection), and everything on a
# system without dpkg, is added here when the compiler and linker take it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(quorvane_hardening_compile)
set(quorvane_hardening_link)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Only the protections: optimisation, debug information and path mapping stay
    # with the build type.
    if(kind STREQUAL "LDFLAGS")
      list(FILTER flags INCLUDE REGEX "^-Wl,-z,")
      list(APPEND quorvane_hardening_link ${flags})
    else()
      list(FILTER flags INCLUDE REGEX "^-(fstack-|fcf-protection|D_FORTIFY_SOURCE|Wformat|Werror=format)")
      list(APPEND quorvane_hardening_compile ${flags})
    endif()
  endforeach()
endif()

# Each wanted protection, unless dpkg-buildflags already gave one of its kind.
foreach(flag -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fstack-clash-protection -fcf-protection)
  string(REGEX REPLACE "(-strong|=.*)$" "" kind "${flag}")
  set(given ${quorvane_hardening_compile})
  list(FILTER given INCLUDE REGEX "^${kind}")
  if(given)
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "QUORVANE_HAS${flag}" has)
  check_cxx_compiler_flag(${flag} ${has})
  if(${has})
    list(APPEND quorvane_hardening_compile ${flag})
  endif()
endforeach()
foreach(flag -Wl,-z,relro -Wl,-z,now)
  if(NOT flag IN_LIST quorvane_hardening_link)
    string(MAKE_C_IDENTIFIER "QUORVANE_HAS${flag}" has)
    check_linker_flag(CXX ${flag} ${has})
    if(${has})
      list(APPEND quorvane_hardening_link ${flag})
    endif()
  endif()
endforeach()

# _FORTIFY_SOURCE needs the optimiser, which only Release runs here. -g changes no
# code; the package strips the programs and keeps their symbols in its -dbgsym package.
add_compile_options("$<$<CONFIG:Release>:${quorvane_hardening_compile};-g>")
add_link_options("$<$<CONFIG:Release>:${quorvane_hardening_link}>")
list(JOIN quorvane_hardening_compile " " compile)
list(JOIN quorvane_hardening_link " " link)
message(STATUS "Release builds harden with: ${compile} ${link}")
