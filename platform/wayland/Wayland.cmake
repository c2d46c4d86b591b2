# The Wayland port: straight on libwayland-client, with the protocols' client code generated
# by wayland-scanner at build time. The stable and staging protocols come from the system's
# wayland-protocols; the wlroots ones (the layer shell the full-screen surfaces use where a
# compositor offers it, and the virtual pointer and keyboard the tests drive sway with) are
# kept in protocols/, as released with wlroots 0.15.1, each with its licence.
#
# Defines platform_wayland (and SAVER_HAVE_WAYLAND) when everything is found, and the
# function wayland_protocol_library for the tests' own protocol clients.
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET GLOBAL wayland-client)
pkg_check_modules(WAYLAND_SCANNER wayland-scanner)
pkg_check_modules(WAYLAND_PROTOCOLS wayland-protocols)
if(NOT WAYLAND_CLIENT_FOUND OR NOT WAYLAND_SCANNER_FOUND OR NOT WAYLAND_PROTOCOLS_FOUND)
  message(STATUS "Wayland port not built: it needs libwayland-dev, libwayland-bin and "
    "wayland-protocols")
  set(SAVER_HAVE_WAYLAND OFF CACHE INTERNAL "")
  return()
endif()
set(SAVER_HAVE_WAYLAND ON CACHE INTERNAL "")
pkg_get_variable(scanner wayland-scanner wayland_scanner)
set(WAYLAND_SCANNER_PROGRAM ${scanner} CACHE INTERNAL "")
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(WAYLAND_WLR_PROTOCOLS_DIR ${CMAKE_CURRENT_LIST_DIR}/protocols CACHE INTERNAL "")

# wayland_protocol_library(target XML...): a static library of the client code of each
# protocol, with its header <name>-client-protocol.h on the target's include path.
function(wayland_protocol_library target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(sources)
  foreach(xml ${ARGN})
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(OUTPUT ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${WAYLAND_SCANNER_PROGRAM} client-header ${xml} ${dir}/${name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER_PROGRAM} private-code ${xml} ${dir}/${name}-protocol.c
      DEPENDS ${xml} VERBATIM)
    list(APPEND sources ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c)
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()

wayland_protocol_library(wayland_protocols
  ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
  ${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml
  ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
  ${WAYLAND_WLR_PROTOCOLS_DIR}/wlr-layer-shell-unstable-v1.xml)

add_library(platform_wayland STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../WaylandBuffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../WaylandCursors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../WaylandPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../WaylandSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../WaylandWindow.cpp)
target_link_libraries(platform_wayland PUBLIC platform_posix PRIVATE wayland_protocols)
target_compile_definitions(platform_wayland INTERFACE SAVER_HAVE_WAYLAND=1)

# The launcher that starts the saver on idle in a GNOME session, through mutter's idle
# monitor on the session bus (sd-bus). Built where libsystemd is there to talk to the bus.
pkg_check_modules(SYSTEMD IMPORTED_TARGET GLOBAL libsystemd)
if(SYSTEMD_FOUND)
  add_executable(TavroSave01-gnome-idle ${CMAKE_CURRENT_LIST_DIR}/GnomeIdle.cpp)
  target_link_libraries(TavroSave01-gnome-idle PRIVATE PkgConfig::SYSTEMD)
  include(GNUInstallDirs)
  install(TARGETS TavroSave01-gnome-idle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(STATUS "The GNOME idle launcher is not built: it needs libsystemd-dev")
endif()
