# Third-party code, built with our compiler but without our warning flags.

set(_tinyxml2_dir "${BV_DEPS_DIR}/tinyxml2")
if(NOT EXISTS "${_tinyxml2_dir}/tinyxml2.cpp")
  message(FATAL_ERROR "TinyXML-2 sources missing in ${_tinyxml2_dir}: run BV_DEPS_DIR=${BV_DEPS_DIR} tools/setup.sh")
endif()
add_library(tinyxml2 STATIC "${_tinyxml2_dir}/tinyxml2.cpp")
target_include_directories(tinyxml2 SYSTEM PUBLIC "${_tinyxml2_dir}")

if(BV_BUILD_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory("${BV_GTEST_DIR}" "${CMAKE_BINARY_DIR}/_gtest" EXCLUDE_FROM_ALL)
  # Only the tests run it: half the build time of full optimisation.
  foreach(_target gtest gtest_main gmock gmock_main)
    target_compile_options(${_target} PRIVATE -O1)
  endforeach()
endif()
