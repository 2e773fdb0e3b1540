# pugixml: a package the platform provides, else the source that
# scripts/bootstrap unpacked from Debian's source package, compiled in.
find_package(pugixml CONFIG QUIET)
if(pugixml_FOUND)
  message(STATUS "pugixml: package ${pugixml_DIR}")
  if(NOT TARGET pugixml::pugixml AND TARGET pugixml)
    add_library(pugixml::pugixml ALIAS pugixml)
  endif()
else()
  set(ZELMO_PUGIXML_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.deps/pugixml" CACHE PATH "pugixml source tree")
  if(NOT EXISTS "${ZELMO_PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
    message(FATAL_ERROR "pugixml not found: run scripts/bootstrap, or set ZELMO_PUGIXML_SOURCE_DIR")
  endif()
  message(STATUS "pugixml: source ${ZELMO_PUGIXML_SOURCE_DIR}")
  add_library(zelmo_pugixml STATIC "${ZELMO_PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
  target_include_directories(zelmo_pugixml SYSTEM PUBLIC "${ZELMO_PUGIXML_SOURCE_DIR}/src")
  # No exceptions in this program; pugixml reports through its results.
  # Without its std::string and iostream loaders, which we never call, the
  # C++ streams and locales stay out of the program: half its size.
  target_compile_definitions(zelmo_pugixml PUBLIC PUGIXML_NO_EXCEPTIONS PUGIXML_NO_XPATH PUGIXML_NO_STL)
  # Its wide-string helpers go unused without the STL loaders.
  target_compile_options(zelmo_pugixml PRIVATE -Wno-unused-function)
  add_library(pugixml::pugixml ALIAS zelmo_pugixml)
endif()
