# Included by res/CMakeLists.txt on Linux, where the desktop finds the saver by these files.
# What the desktop needs besides the executable: a desktop entry and AppStream metainfo
# named after the string table's entry 1, and the icon's pixels in the hicolor theme.
set(desktop_entry ${CMAKE_CURRENT_BINARY_DIR}/${SAVER_APP_ID}.desktop)
set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${SAVER_APP_ID}.metainfo.xml)
set(template_values APP_ID=${SAVER_APP_ID} PROJECT_URL=${SAVER_PROJECT_URL}
  VERSION=${PROJECT_VERSION} RELEASE_DATE=${SAVER_RELEASE_DATE})
add_custom_command(
  OUTPUT ${desktop_entry}
  COMMAND ${mkstrings_program} fill desktop ${string_source}
          ${CMAKE_CURRENT_SOURCE_DIR}/TavroSave01.desktop.in ${desktop_entry} ${template_values}
  DEPENDS ${mkstrings_depends} ${string_source} TavroSave01.desktop.in
  COMMENT "Writing the desktop entry"
  VERBATIM)
add_custom_command(
  OUTPUT ${metainfo}
  COMMAND ${mkstrings_program} fill xml ${string_source}
          ${CMAKE_CURRENT_SOURCE_DIR}/TavroSave01.metainfo.xml.in ${metainfo} ${template_values}
  DEPENDS ${mkstrings_depends} ${string_source} TavroSave01.metainfo.xml.in
  COMMENT "Writing the AppStream metainfo"
  VERBATIM)

set(icon_sizes 32 48 64 128 256)
set(icon_arguments)
set(theme_icons)
foreach(size IN LISTS icon_sizes)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
  list(APPEND icon_arguments ${size} ${png})
  list(APPEND theme_icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${SAVER_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${theme_icons}
  COMMAND ${mkicon_program} --png ${icon_arguments}
  DEPENDS ${mkicon_depends}
  COMMENT "Drawing the theme icons"
  VERBATIM)

# The listing in the screen-saver hosts' settings, under the same name: an entry in the
# folder the MATE and Xfce screen savers list, and the xscreensaver daemon's description
# of a display mode. Both hosts start the saver with XSCREENSAVER_WINDOW set.
set(host_entry ${CMAKE_CURRENT_BINARY_DIR}/TavroSave01.screensaver.desktop)
set(host_config ${CMAKE_CURRENT_BINARY_DIR}/TavroSave01.xml)
add_custom_command(
  OUTPUT ${host_entry}
  COMMAND $<TARGET_FILE:mkstrings> fill desktop ${string_source}
          ${CMAKE_CURRENT_SOURCE_DIR}/TavroSave01.screensaver.desktop.in ${host_entry}
          ${template_values}
  DEPENDS mkstrings ${string_source} TavroSave01.screensaver.desktop.in
  COMMENT "Writing the screen-saver hosts' entry"
  VERBATIM)
add_custom_command(
  OUTPUT ${host_config}
  COMMAND $<TARGET_FILE:mkstrings> fill xml ${string_source}
          ${CMAKE_CURRENT_SOURCE_DIR}/TavroSave01.xml.in ${host_config} ${template_values}
  DEPENDS mkstrings ${string_source} TavroSave01.xml.in
  COMMENT "Writing the xscreensaver display-mode description"
  VERBATIM)

add_custom_target(desktop_files ALL
  DEPENDS ${desktop_entry} ${metainfo} ${theme_icons} ${host_entry} ${host_config})
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${host_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers
  RENAME TavroSave01.desktop)
install(FILES ${host_config} DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# The hosts run a display mode only from their own folder (the MATE and Xfce screen savers
# look the entry's Exec up nowhere else): a link there to the installed executable. It is
# relative, so it holds under any prefix, under DESTDIR and in the package.
string(CONFIGURE [[
  set(saver_bindir "@CMAKE_INSTALL_BINDIR@")
  set(saver_hackdir "@CMAKE_INSTALL_LIBEXECDIR@/xscreensaver")
  foreach(dir saver_bindir saver_hackdir)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  file(RELATIVE_PATH saver_target "${saver_hackdir}" "${saver_bindir}/TavroSave01")
  set(saver_link "$ENV{DESTDIR}${saver_hackdir}/TavroSave01")
  message(STATUS "Installing: ${saver_link} -> ${saver_target}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${saver_hackdir}")
  file(CREATE_LINK "${saver_target}" "${saver_link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${saver_link}")
]] hack_link_code @ONLY)
install(CODE "${hack_link_code}")
