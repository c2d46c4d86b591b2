# Included by res/CMakeLists.txt for the Windows build.
# Real Windows resources, compiled by windres into the .scr: the same bytes as on Linux,
# each under the type, name and language the Linux table gives it; besides them the
# manifest, and the version resource whose description is the string table's entry 1 and
# whose copyright is our license's.
set(resource_script ${CMAKE_CURRENT_BINARY_DIR}/saver_resources.rc)
set(manifest ${CMAKE_CURRENT_SOURCE_DIR}/TavroSave01.manifest)
set(license ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${license} copyright REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT copyright)
  message(FATAL_ERROR "${license} has no line starting with \"Copyright \" for the "
    "version resource.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
# The version resource's numbers: always four, the ones the project's version leaves out 0.
set(file_version)
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND file_version 0)
  else()
    list(APPEND file_version ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN file_version "," file_version)
add_custom_command(
  OUTPUT ${resource_script}
  COMMAND ${mkstrings_program} fill rc ${string_source}
          ${CMAKE_CURRENT_SOURCE_DIR}/saver_resources.rc.in ${resource_script}
          FORM_STREAM=${form_stream} MANIFEST=${manifest} STRING_BLOCK=${string_block}
          ICON_IMAGE=${icon_image} ICON_GROUP=${icon_group} VERSION=${PROJECT_VERSION}
          FILE_VERSION=${file_version} COPYRIGHT=${copyright}
  DEPENDS ${mkstrings_depends} ${string_source} saver_resources.rc.in
  COMMENT "Writing the resource script"
  VERBATIM)
set_source_files_properties(${resource_script} PROPERTIES
  OBJECT_DEPENDS "${form_stream};${string_block};${icon_image};${icon_group};${manifest}")
add_library(saver_resources OBJECT ${resource_script})
add_custom_target(saver_resource_data
  DEPENDS ${form_stream} ${string_block} ${icon_image} ${icon_group} ${resource_script})
add_dependencies(saver_resources saver_resource_data)
