# The Windows build (mingw-w64, the `windows` preset): the libraries windows/libs/build.sh
# made, one static program without a DLL of ours or of the compiler's, GoogleTest built from
# Debian's sources, and the tests run under Wine.

set(MIRTOK_WINDOWS_LIBS "" CACHE PATH
    "Prefix holding SDL2, Cairo, pixman and FreeType built for Windows (what windows/libs/build.sh prints)")
if(NOT EXISTS "${MIRTOK_WINDOWS_LIBS}/lib/libcairo.a")
    message(FATAL_ERROR "MIRTOK_WINDOWS_LIBS (\"${MIRTOK_WINDOWS_LIBS}\") holds no Windows Cairo: "
                        "run windows/libs/build.sh and pass the prefix it prints")
endif()

# Cairo and its two libraries, static, in dependency order.
add_library(mirtok_windows_libs INTERFACE)
target_include_directories(mirtok_windows_libs SYSTEM INTERFACE
    ${MIRTOK_WINDOWS_LIBS}/include/cairo ${MIRTOK_WINDOWS_LIBS}/include/pixman-1
    ${MIRTOK_WINDOWS_LIBS}/include/freetype2)
target_compile_definitions(mirtok_windows_libs INTERFACE CAIRO_WIN32_STATIC_BUILD=1)
target_link_libraries(mirtok_windows_libs INTERFACE
    ${MIRTOK_WINDOWS_LIBS}/lib/libcairo.a ${MIRTOK_WINDOWS_LIBS}/lib/libpixman-1.a
    ${MIRTOK_WINDOWS_LIBS}/lib/libfreetype.a)

# Always the prefix's own, also when a new prefix replaces the one found before.
set(SDL2_DIR ${MIRTOK_WINDOWS_LIBS}/lib/cmake/SDL2 CACHE PATH "SDL2's CMake files" FORCE)
find_package(SDL2 CONFIG REQUIRED)

# Static throughout: the C and C++ runtimes and winpthreads inside the program, so that it
# runs from a folder of its own. Each function in its own section, so that what no path
# reaches is dropped.
add_compile_options(-ffunction-sections -fdata-sections)
# GCC 12 mistakes std::string's insert, inlined at -O3, for an overlapping copy (its bug 105329).
add_compile_options(-Wno-restrict)
# No link time in the programs: two builds of one commit give the same bytes.
add_link_options(-static -Wl,--gc-sections -Wl,--no-insert-timestamp)

# Unicode Windows functions throughout; windows.h without its min and max macros.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

# The tests run under Debian's wine64, in a Wine prefix of the build's own.
set(MIRTOK_WINE "/usr/lib/wine/wine64" CACHE FILEPATH "Wine's 64-bit loader (wine64)")
set(MIRTOK_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine/prefix)
configure_file(${MIRTOK_ROOT}/windows/tests/wine_run.sh.in ${PROJECT_BINARY_DIR}/wine/run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine/run)
# Each test program is listed under Wine once, as it is built, beside the rest of the build
# (one Wine server serves them all, wine/run): listed as the tests run, every program started
# once before the first result, which on a fresh prefix took some 4 minutes.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE POST_BUILD)

if(BUILD_TESTING)
    include(${MIRTOK_ROOT}/cmake/SourceGTest.cmake)
    mirtok_gtest_from_source(-ffunction-sections -fdata-sections)
endif()
