# Cross-compiles the Windows x64 program with mingw-w64 on Debian.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELMO_MINGW_PREFIX x86_64-w64-mingw32)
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
