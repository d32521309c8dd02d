# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the packages exist. The -dbgsym package of CPack 3.25 lists its
# files in md5sums under the build tree's absolute paths (so dpkg --verify misses
# them), marks them executable and has no documentation directory. It is rebuilt as
# Debian's dbgsym packages are: md5sums relative to the root, files 0644, and
# usr/share/doc/<package>-dbgsym a link to the main package's directory, whose
# copyright covers it (the package depends on exactly that version).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-repair)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)

  file(STRINGS ${root}/DEBIAN/md5sums sums)
  list(TRANSFORM sums REPLACE "^([0-9a-f]+  )/.*/(usr/lib/debug/)" "\\1\\2")
  list(JOIN sums "\n" sums)
  file(WRITE ${root}/DEBIAN/md5sums "${sums}\n")

  file(GLOB_RECURSE symbols ${root}/usr/lib/debug/*.debug)
  file(CHMOD ${symbols} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${root} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endforeach()
