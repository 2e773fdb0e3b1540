# GoogleTest: an installed package first (a Windows developer's package
# manager), else Debian's sources, built here with this build's compiler.
find_package(GTest CONFIG QUIET)
if(NOT GTest_FOUND)
  set(ZELMO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
  if(NOT EXISTS "${ZELMO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest not found: run scripts/bootstrap, or set ZELMO_GOOGLETEST_SOURCE_DIR")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZELMO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)
