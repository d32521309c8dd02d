# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when PROGRAM names libcurl among the libraries it loads at start: the window
# program loads it when its client is made. Run with -DPROGRAM=... -DREADELF=...
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "NEEDED.*libQt6Widgets")
  message(FATAL_ERROR "cannot read the libraries of ${PROGRAM}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*libcurl")
  message(FATAL_ERROR "${PROGRAM} loads libcurl at start")
endif()
