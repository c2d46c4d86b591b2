# The Windows download: `cpack -G ZIP` in a Windows build folder makes
# tavrosaver-<version>-win64.zip with the .scr, the license and how to install both the
# saver and its font. The files sit at the top of the archive, as Windows' own "Extract all"
# makes a folder named after it.
install(TARGETS TavroSave01 RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
# Windows' text tools expect CRLF line ends.
configure_file(${PROJECT_SOURCE_DIR}/docs/INSTALL-windows.txt.in INSTALL.txt @ONLY
  NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/INSTALL.txt DESTINATION .)

set(CPACK_PACKAGE_NAME ${SAVER_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The TavroSaver developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${SAVER_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
