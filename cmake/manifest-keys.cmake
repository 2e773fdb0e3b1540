# The publisher's keys: with one or two P-256 public keys (PEM), the program
# shows a manifest only when one of them verifies its signature. Without
# keys the build is what it always was. Relative paths are taken from the
# source folder.
set(ZELMO_MANIFEST_KEYS "" CACHE STRING "P-256 public keys (PEM files, at most two) that manifests must be signed with")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(zelmo_manifest_key_files "")
foreach(key IN LISTS ZELMO_MANIFEST_KEYS)
  get_filename_component(key "${key}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  list(APPEND zelmo_manifest_key_files "${key}")
endforeach()
set(ZELMO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# Checked and compiled in when the build is configured. A bad key stops it
# before anything is built; the checker's own line goes to stderr as it is,
# as CMake would wrap it.
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/manifest_keys.py header
          ${ZELMO_GENERATED_DIR}/ManifestKeys.h ${zelmo_manifest_key_files}
  RESULT_VARIABLE zelmo_keys_result)
if(NOT zelmo_keys_result EQUAL 0)
  message(FATAL_ERROR "ZELMO_MANIFEST_KEYS refused (the line above)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zelmo_manifest_key_files}
  ${CMAKE_SOURCE_DIR}/tools/manifest_keys.py)
