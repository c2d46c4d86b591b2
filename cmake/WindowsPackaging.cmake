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
# License: its text as Debian's fonts-arphic-uming gives it, the part of the package's
# copyright file between its two rules of "=".
set(arphic_copyright /usr/share/doc/fonts-arphic-uming/copyright)
if(NOT EXISTS ${arphic_copyright})
  message(FATAL_ERROR "${arphic_copyright} is missing: the Windows ZIP carries the Arphic "
    "Public License from it. Install the Debian package fonts-arphic-uming.")
endif()
file(READ ${arphic_copyright} arphic_text)
if(NOT arphic_text MATCHES "\n=+\n(.*ARPHIC PUBLIC LICENSE.*)\n=+\n")
  message(FATAL_ERROR "${arphic_copyright} holds no Arphic Public License between two rules "
    "of \"=\": look at how the package lays it out now.")
endif()
string(STRIP "${CMAKE_MATCH_1}" arphic_license)
write_windows_text(LICENSE-AR-PL-UMing.txt "${arphic_license}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${arphic_copyright})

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
