# A Debian package of what `cmake --install` puts in place: `cpack -G DEB` in a Release build
# directory. The libraries it depends on are read from the executable (dpkg-shlibdeps, in
# dpkg-dev). Its text is drawn from the glyph table built into the program, so the font package
# is needed to build it only, and only its license ships (share/doc/<package>/copyright).
include(${CMAKE_CURRENT_LIST_DIR}/DebianCopyright.cmake)
set(CPACK_PACKAGE_NAME ${SAVER_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The TavroSaver developers")
set(CPACK_PACKAGE_CONTACT "The TavroSaver developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A black full-screen window with three picture frames that take turns, a Traditional
Chinese message rising from the bottom, and an inverting crosshair that follows the mouse
with its coordinates in a status line. A mouse press ends it. Started on idle by xautolock
or xss-lock, or listed in the settings of the MATE and Xfce screen savers and of the
xscreensaver daemon, which show it in their own window.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SAVER_PROJECT_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xautolock | xss-lock")
set(CPACK_DEBIAN_PACKAGE_ENHANCES "xscreensaver, mate-screensaver, xfce4-screensaver")

include(CPack)
