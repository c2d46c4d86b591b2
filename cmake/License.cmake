# The license file that ships with the saver: `copyright` in Debian's copyright format, with
# our license and the Arphic Public License. The glyph table built into the program is derived
# from the font "AR PL UMing TW" and is under that license; its text is taken at configure
# time from Debian's fonts-arphic-uming, the package the table is read from, so what ships is
# the text of the font the table was made from.
#
# Sets SAVER_ARPHIC_LICENSE (the license's text alone), which the Debian copyright file
# (DebianCopyright.cmake) and the Windows ZIP carry.
set(SAVER_FONT_COPYRIGHT /usr/share/doc/fonts-arphic-uming/copyright CACHE FILEPATH
  "Debian's copyright file of the font the glyph table is made from (fonts-arphic-uming)")

if(NOT EXISTS "${SAVER_FONT_COPYRIGHT}")
  message(FATAL_ERROR "The font's license is missing: ${SAVER_FONT_COPYRIGHT} does not exist. "
    "The saver's glyph table is made from the font of Debian's fonts-arphic-uming at build "
    "time and ships with that font's license: install it (sudo apt install "
    "fonts-arphic-uming), or point SAVER_FONT_COPYRIGHT at its copyright file.")
endif()
# Debian's file carries the license between two rules of '=' signs, after a note of where the
# font comes from and before the license of the packaging scripts.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${SAVER_FONT_COPYRIGHT}" "${PROJECT_SOURCE_DIR}/LICENSE")
file(READ "${SAVER_FONT_COPYRIGHT}" font_copyright)
string(FIND "${font_copyright}" "ARPHIC PUBLIC LICENSE" license_start)
set(SAVER_ARPHIC_LICENSE "")
if(license_start GREATER_EQUAL 0)
  string(SUBSTRING "${font_copyright}" ${license_start} -1 license_on)
  string(FIND "${license_on}" "\n=====" license_end)
  if(license_end GREATER 0)
    string(SUBSTRING "${license_on}" 0 ${license_end} SAVER_ARPHIC_LICENSE)
    string(STRIP "${SAVER_ARPHIC_LICENSE}" SAVER_ARPHIC_LICENSE)
  endif()
endif()
if(NOT SAVER_ARPHIC_LICENSE MATCHES "^ARPHIC PUBLIC LICENSE.*NO WARRANTY.*DAMAGES WAIVER")
  message(FATAL_ERROR "${SAVER_FONT_COPYRIGHT} does not hold the whole Arphic Public License "
    "between two lines of '=' as Debian's fonts-arphic-uming has it; the saver cannot ship "
    "the license of its glyph table without it.")
endif()
