# The Debian package (`scripts/package deb`): the installed layout of the
# program under /usr, library dependencies computed from the binary.
include(GNUInstallDirs)

set(ORVIK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(ORVIK_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${ORVIK_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/data/debian/changelog ${ORVIK_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog
  VERBATIM)
set(ORVIK_MANPAGE_GZ ${CMAKE_BINARY_DIR}/debian/orvik-ai.1.gz)
add_custom_command(OUTPUT ${ORVIK_MANPAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/data/orvik-ai.1 ${ORVIK_MANPAGE_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/orvik-ai.1
  VERBATIM)
add_custom_target(orvik_changelog ALL DEPENDS ${ORVIK_CHANGELOG_GZ} ${ORVIK_MANPAGE_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${ORVIK_CHANGELOG_GZ} DESTINATION ${ORVIK_DOC_DIR})
install(FILES ${ORVIK_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvik")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Summon AI in any application with one shortcut")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvik <support@orvik.ai>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvik.ai")
# The synopsis is the summary above; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ctrl+J opens a small prompt panel beside the caret or selection of the\napplication in front. Ask a quick question and read the streamed answer,\nor have the answer pasted straight into that application.")
# Libraries come from the binary; the programs it runs are named here, and so
# is the image library, which it opens at the first resize instead of linking
# (8.13 brought the switch that keeps untrusted loaders off).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libvips42 (>= 8.13), xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
