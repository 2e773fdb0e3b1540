# The code that has no platform, built natively for sanitizers, fuzzing and
# benchmarks.
option(ZELMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
option(ZELMO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(ZELMO_BENCH "Build the Google Benchmark programs" OFF)

add_compile_options(-Wall -Wextra)
if(ZELMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

include_directories(${CMAKE_SOURCE_DIR})

# After the flags, so the parser is built with the sanitizers too.
include(${CMAKE_SOURCE_DIR}/cmake/pugixml.cmake)

add_subdirectory(update)
add_subdirectory(tests/native)
