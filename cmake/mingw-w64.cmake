# Cross-compiles the Windows program with mingw-w64 on Debian.
# ZELMO_WINDOWS_ARCH: i686 for the 32-bit program users run (see the README),
# x86_64 for the same code built for 64 bits, and the test harness's own tools.
set(ZELMO_WINDOWS_ARCH x86_64 CACHE STRING "Windows target: x86_64 or i686")
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELMO_WINDOWS_ARCH})

set(ZELMO_MINGW_PREFIX ${ZELMO_WINDOWS_ARCH}-w64-mingw32)
# The posix thread model: GoogleTest does not build with the win32 one.
set(CMAKE_C_COMPILER ${ZELMO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELMO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELMO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELMO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, through our runner.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
