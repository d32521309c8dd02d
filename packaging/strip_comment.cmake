# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged files, before its DEB generator strips the programs and
# moves their symbols to the -dbgsym package. Debian's strip also drops the .comment
# section (the compilers' version notes); CPack's leaves it, so it goes here.
file(GLOB programs ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*)
if(NOT programs)
  message(FATAL_ERROR "strip_comment: no programs under ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_QUORVANE_OBJCOPY} --remove-section=.comment ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
