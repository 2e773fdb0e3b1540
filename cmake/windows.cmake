# The Windows program, its tools and its tests (cross-built with mingw-w64).
enable_language(RC)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
add_compile_options(-Wall -Wextra)
# One exe, no DLL beside it, stripped. Each function and datum in a section
# of its own, so the linker drops what nothing calls; optimised for size, as
# a logon program spends its time in the platform, not in loops of its own.
add_compile_options(-ffunction-sections -fdata-sections $<$<CONFIG:Release>:-Os>)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections $<$<CONFIG:Release>:-s>)

include_directories(${CMAKE_SOURCE_DIR})

include(${CMAKE_SOURCE_DIR}/cmake/pugixml.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/manifest-keys.cmake)

add_subdirectory(framework)
add_subdirectory(res)
add_subdirectory(update)
add_subdirectory(ui)
add_subdirectory(app)
add_subdirectory(tools)
add_subdirectory(tests)
add_subdirectory(bench)
