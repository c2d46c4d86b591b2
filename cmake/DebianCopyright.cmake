# Writes ${PROJECT_BINARY_DIR}/copyright in Debian's copyright format, with our license and
# the Arphic Public License, and installs it in the documentation folder, where
# `cmake --install` and the Debian package put it.
include(${CMAKE_CURRENT_LIST_DIR}/License.cmake)

# A license's text as a field of Debian's copyright format: each line indented by one space,
# an empty line as " .".
function(saver_copyright_field text out)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

file(READ "${PROJECT_SOURCE_DIR}/LICENSE" our_license)
string(STRIP "${our_license}" our_license)
saver_copyright_field("${our_license}" our_license_field)
saver_copyright_field("${SAVER_ARPHIC_LICENSE}" arphic_license_field)
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/copyright" @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: TavroSaver01
Upstream-Contact: The TavroSaver developers
Source: @SAVER_PROJECT_URL@
Comment: The saver's own code is under the MIT (Expat) license. The glyph table
 built into TavroSave01, from which it draws all its text, is derived from the
 font \"AR PL UMing TW\" (uming.ttc in Debian's fonts-arphic-uming, read when the
 saver is built) and is under the Arphic Public License.

Files: *
Copyright: 2026 the TavroSaver developers
License: Expat

Files: usr/bin/TavroSave01
Copyright: 2026 the TavroSaver developers
 1999 Arphic Technology Co., Ltd. (the glyph table)
License: Expat and Arphic-1999

License: Expat
@our_license_field@

License: Arphic-1999
@arphic_license_field@
")
install(FILES "${PROJECT_BINARY_DIR}/copyright"
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${SAVER_PACKAGE_NAME})
