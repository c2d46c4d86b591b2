# The Windows download: `cpack -G ZIP` in a Windows build folder makes
# tavrosaver-<version>-win64.zip with the .scr, how to install it and the licenses. The files
# sit at the top of the archive, as Windows' own "Extract all" makes a folder named after it.
install(TARGETS TavroSave01 RUNTIME DESTINATION .)

# Windows' text tools expect CRLF line ends, and open only files named .txt by a double click.
function(write_windows_text name text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name} "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name} DESTINATION .)
endfunction()

# Our license covers the program.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
write_windows_text(LICENSE.txt "${license}")
# The letters built into the .scr are drawn from the AR PL UMing font, under the Arphic Public
# License, as Debian's fonts-arphic-uming gives its text.
include(${CMAKE_CURRENT_LIST_DIR}/License.cmake)
write_windows_text(LICENSE-AR-PL-UMing.txt "${SAVER_ARPHIC_LICENSE}\n")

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
