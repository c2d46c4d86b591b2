# The glyph table the class library draws all text from: tools/mkglyphs reads the bitmap
# strikes of the font with FreeType at build time, and embedres turns the table into a source
# that defines GlyphTableData. Nothing reads the font when the program runs.
set(SAVER_FONT_FILE /usr/share/fonts/truetype/arphic/uming.ttc CACHE FILEPATH
  "The font file the glyph table is made from (Debian package fonts-arphic-uming)")
set(SAVER_FONT_FAMILY "AR PL UMing TW" CACHE STRING "The face of SAVER_FONT_FILE to read")
set(SAVER_FONT_HEIGHTS -11 CACHE STRING
  "The font heights, as forms give them, whose strikes the table holds")
if(NOT EXISTS ${SAVER_FONT_FILE})
  message(FATAL_ERROR "${SAVER_FONT_FILE} is missing: the glyph table is made from it at "
    "build time. Install the Debian package fonts-arphic-uming, or point SAVER_FONT_FILE "
    "at a copy of uming.ttc.")
endif()

# add_glyph_table(TARGET STATIC|OBJECT HEIGHT...): a library defining GlyphTableData with the
# strikes for those heights. An object library's table takes the place of the class library's
# own in whatever links it.
function(add_glyph_table target kind)
  if(WIN32)
    set(mkglyphs ${mkglyphs_program})
    set(embedres ${embedres_program})
    set(tools host_tools)
  else()
    set(mkglyphs $<TARGET_FILE:mkglyphs>)
    set(embedres $<TARGET_FILE:embedres>)
    set(tools mkglyphs embedres)
  endif()
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}.bin)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${mkglyphs} ${SAVER_FONT_FILE} ${SAVER_FONT_FAMILY} ${table} ${ARGN}
    DEPENDS ${tools} ${SAVER_FONT_FILE}
    COMMENT "Drawing the glyph table ${target} (font heights ${ARGN})"
    VERBATIM)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${embedres} --array GlyphTableData ${source} ${table}
    DEPENDS ${tools} ${table}
    COMMENT "Embedding the glyph table ${target}"
    VERBATIM)
  add_library(${target} ${kind} ${source})
endfunction()
