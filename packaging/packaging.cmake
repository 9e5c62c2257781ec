# Debian packages of TULO, made by CPack from the install components:
#   runtime -> libtulo0      the shared library
#   dev     -> libtulo-dev   headers, static archive, tulo.pc and tulo-static.pc, CMake package, manual
#   tools   -> tulo-tools    tulo-run
# `cpack --config CPackConfig.cmake` in the build tree (or ./run.sh package) writes them into packages/.
set(TULO_DEB_VERSION "${PROJECT_VERSION}-1")

# Every package carries its copyright and changelog under /usr/share/doc/<package>/, the changelog
# compressed without a time stamp, as Debian asks.
set(CPACK_DEBIAN_PACKAGE_VERSION ${TULO_DEB_VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
find_program(TULO_GZIP gzip REQUIRED)
execute_process(COMMAND ${TULO_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian
  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(pair "runtime;libtulo0" "dev;libtulo-dev" "tools;tulo-tools")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tulo)
set(CPACK_PACKAGE_VENDOR "TULO developers")
set(CPACK_PACKAGE_CONTACT "TULO developers <dev@tulo.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tulo-run needs libtulo.so.0 from the runtime package; dpkg-shlibdeps finds it here and the
# dependency on libtulo0 is stated below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/library)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tulo.invalid/")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtulo0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The shlibs file lets programs built against the library depend on it; the trigger runs ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "16-colour graphics windows with a classic C drawing interface
TULO opens graphics windows with four pages each and draws on them with plain
C functions: colours and palettes, line and fill styles, lines, circles, arcs,
bars, polygons, flood fill, text in eleven fonts, image blocks, picture files,
printing, keyboard and mouse input. Without a screen the same program runs on
an in-memory display.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtulo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# What tulo.pc and the static archive need at build time. The first alternative is what run.sh
# installs, so installing the package needs nothing new.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtulo0 (= ${TULO_DEB_VERSION}), libsdl2-dev, libfreetype-dev, \
libfontconfig-dev, libchafa-dev, libpng-dev, libjpeg62-turbo-dev | libjpeg-dev, zlib1g-dev, libgif-dev, libcups2-dev, pkg-config")
set(CPACK_COMPONENT_DEV_DESCRIPTION "16-colour graphics windows with a classic C drawing interface (development)
TULO opens graphics windows with four pages each and draws on them with plain
C functions. This package holds what programs are built with: the headers
tulo.h and tulo_automation.h, the static archive, the pkg-config modules
tulo and tulo-static, the CMake package (find_package(tulo)), and the
reference manual as manual pages (man 3tulo circle) and HTML.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tulo-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libtulo0 (= ${TULO_DEB_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "tools for TULO programs: tulo-run
tulo-run runs any program built with TULO without a screen, types keys and
clicks for it whenever it waits for input, saves the pictures of its windows
and reports how it ended: for checking learners' programs and for tests.")
include(CPack)
