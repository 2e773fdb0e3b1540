# The update server's host is compiled in. The rule for it is the one
# scripts/release --host applies (cmake/update_host.py): a bad host stops
# the configure step with the same line, before anything is built.
set(ZELMO_UPDATE_HOST "update.zelmocodec.example" CACHE STRING "Host name of the update server")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/update_host.py ZELMO_UPDATE_HOST "${ZELMO_UPDATE_HOST}"
  RESULT_VARIABLE zelmo_host_result)
if(NOT zelmo_host_result EQUAL 0)
  message(FATAL_ERROR "ZELMO_UPDATE_HOST refused (the line above)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/update_host.py)
