# SPDX-License-Identifier: GPL-3.0-or-later
# What the packaging files say of each other and of the tree. The AppStream metadata
# names its own id and launches the desktop entry of that id. A release bumps its
# version in project() and in the files that name it: the change log's newest entry,
# the AppStream release and the tag in its screenshots' addresses, and both manual
# pages. Each screenshot is one of the README's pictures in docs/.
# cmake -DSOURCE=<tree> -DAPP_ID=<id> -DVERSION=<x.y.z> -P consistency.cmake
string(REPLACE "." "\\." version "${VERSION}")

file(STRINGS ${SOURCE}/packaging/changelog entry LIMIT_COUNT 1)
if(NOT entry MATCHES "^quorvane \\(${version}\\) ")
  message(SEND_ERROR "packaging/changelog: the newest entry is not ${VERSION}: ${entry}")
endif()

file(READ ${SOURCE}/packaging/${APP_ID}.metainfo.xml metainfo)
foreach(names "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
  string(FIND "${metainfo}" "${names}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${APP_ID}.metainfo.xml: no ${names}")
  endif()
endforeach()
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(SEND_ERROR "${APP_ID}.metainfo.xml: the newest release is not ${VERSION}: ${release}")
endif()
string(REGEX MATCHALL "<image[^>]*>[^<]*</image>" images "${metainfo}")
if(NOT images)
  message(SEND_ERROR "${APP_ID}.metainfo.xml: no screenshots")
endif()
foreach(image IN LISTS images)
  if(NOT image MATCHES "/raw/v${version}/(docs/[^/<]+\\.png)</image>$")
    message(SEND_ERROR "${APP_ID}.metainfo.xml: a screenshot not at the tag v${VERSION}: ${image}")
  elseif(NOT EXISTS ${SOURCE}/${CMAKE_MATCH_1})
    message(SEND_ERROR "${APP_ID}.metainfo.xml: no ${CMAKE_MATCH_1} in the tree: ${image}")
  endif()
endforeach()

foreach(page app/quorvane.1 market/cli/quorvane-cli.1)
  file(STRINGS ${SOURCE}/${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"Quorvane ${version}\"")
    message(SEND_ERROR "${page}: not the manual of Quorvane ${VERSION}: ${title}")
  endif()
endforeach()
