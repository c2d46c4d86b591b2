# The parts of the Windows build that differ from Linux: the libraries come from
# scripts/windows_deps.sh, and the resource and glyph table tools are built for the machine
# that builds, since they run during the build.
enable_language(C RC)

set(SAVER_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH
  "Where scripts/windows_deps.sh installed libjpeg-turbo for Windows")
foreach(library jpeg)
  if(NOT EXISTS ${SAVER_WINDOWS_DEPS}/lib/lib${library}.a)
    message(FATAL_ERROR "${SAVER_WINDOWS_DEPS}/lib/lib${library}.a is missing. Build the "
      "libraries for Windows first: scripts/windows_deps.sh ${CMAKE_BINARY_DIR}")
  endif()
endforeach()
add_library(JPEG::JPEG STATIC IMPORTED)
set_target_properties(JPEG::JPEG PROPERTIES
  IMPORTED_LOCATION ${SAVER_WINDOWS_DEPS}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${SAVER_WINDOWS_DEPS}/include)
# The headless test suites, run under Wine by scripts/windows_test.sh: GoogleTest as
# scripts/windows_deps.sh --gtest built it.
if(SAVER_TESTS)
  foreach(library gtest gtest_main)
    if(NOT EXISTS ${SAVER_WINDOWS_DEPS}/lib/lib${library}.a)
      message(FATAL_ERROR "${SAVER_WINDOWS_DEPS}/lib/lib${library}.a is missing. Build "
        "GoogleTest for Windows first (scripts/windows_deps.sh --gtest ${CMAKE_BINARY_DIR}), "
        "or configure with -DSAVER_TESTS=OFF.")
    endif()
  endforeach()
  add_library(GTest::gtest STATIC IMPORTED)
  set_target_properties(GTest::gtest PROPERTIES
    IMPORTED_LOCATION ${SAVER_WINDOWS_DEPS}/lib/libgtest.a
    INTERFACE_INCLUDE_DIRECTORIES ${SAVER_WINDOWS_DEPS}/include
    INTERFACE_LINK_LIBRARIES Threads::Threads)
  add_library(GTest::gtest_main STATIC IMPORTED)
  set_target_properties(GTest::gtest_main PROPERTIES
    IMPORTED_LOCATION ${SAVER_WINDOWS_DEPS}/lib/libgtest_main.a
    INTERFACE_LINK_LIBRARIES GTest::gtest)
endif()
# The host's build of the tools: a build folder given by SAVER_HOST_TOOLS_DIR, or one made
# here by configuring this same source tree with the host's compilers.
set(SAVER_HOST_TOOLS_DIR "" CACHE PATH
  "A build folder of this project for the build machine; empty: one is made in host-tools")
set(host_tools formc mkstrings mkicon mkglyphs embedres)
if(SAVER_HOST_TOOLS_DIR)
  set(host_tools_dir ${SAVER_HOST_TOOLS_DIR})
  add_custom_target(host_tools)
else()
  include(ExternalProject)
  set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(byproducts ${host_tools})
  list(TRANSFORM byproducts PREPEND ${host_tools_dir}/tools/)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${host_tools}
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()
foreach(tool IN LISTS host_tools)
  set(${tool}_program ${host_tools_dir}/tools/${tool})
endforeach()
