# SPDX-License-Identifier: GPL-3.0-or-later
# The client library's private headers stay private: each probe target includes one of
# them from outside the library, and each must fail to build, for the reason given.
# cmake -DBUILD_DIR=<tree> -DPROBES=<target>=<reason>;... -P boundary.cmake
set(targets)
foreach(probe IN LISTS PROBES)
  string(REGEX REPLACE "=.*" "" target "${probe}")
  list(APPEND targets ${target})
endforeach()
# One build of all of them, going on past failures (Ninja's -k 0): each failure is
# told in a block of its own that starts with "FAILED:" and names the probe's object.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${targets} -- -k 0
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE "FAILED:" ";FAILED:" blocks "${out}")
foreach(probe IN LISTS PROBES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${probe}")
  set(target ${CMAKE_MATCH_1})
  set(reason ${CMAKE_MATCH_2})
  set(told "")
  foreach(block IN LISTS blocks)
    if(block MATCHES "^FAILED: [^\n]*/${target}\\.dir/")
      set(told "${block}")
    endif()
  endforeach()
  if(told STREQUAL "")
    message(SEND_ERROR "${target} built: a private header can be included from outside")
  elseif(NOT told MATCHES "${reason}")
    message(SEND_ERROR "${target} failed, but not at the boundary:\n${told}")
  endif()
endforeach()
