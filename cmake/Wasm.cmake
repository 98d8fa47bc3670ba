# The WebAssembly build (emcc, the `wasm` preset): the libraries web/libs/build.sh made, the
# C++ library's missing pieces, exceptions, and GoogleTest built from Debian's sources.

set(MIRTOK_WEB_LIBS "" CACHE PATH
    "Prefix holding Cairo, pixman and FreeType built for wasm (what web/libs/build.sh prints)")
if(NOT EXISTS "${MIRTOK_WEB_LIBS}/lib/libcairo.a")
    message(FATAL_ERROR "MIRTOK_WEB_LIBS (\"${MIRTOK_WEB_LIBS}\") holds no wasm Cairo: "
                        "run web/libs/build.sh BUILD_DIR and pass the prefix it prints")
endif()

# Cairo and its two libraries, static; they come in dependency order for wasm-ld.
add_library(mirtok_web_libs INTERFACE)
target_include_directories(mirtok_web_libs SYSTEM INTERFACE
    ${MIRTOK_WEB_LIBS}/include/cairo ${MIRTOK_WEB_LIBS}/include/pixman-1
    ${MIRTOK_WEB_LIBS}/include/freetype2)
target_link_libraries(mirtok_web_libs INTERFACE
    ${MIRTOK_WEB_LIBS}/lib/libcairo.a ${MIRTOK_WEB_LIBS}/lib/libpixman-1.a
    ${MIRTOK_WEB_LIBS}/lib/libfreetype.a)

# What emscripten 3.1.6's libc++ lacks, seen by every C++ file of this build only.
add_compile_options("SHELL:$<$<COMPILE_LANGUAGE:CXX>:-include ${MIRTOK_ROOT}/web/compat/libcxx_compat.h>")

# Size first, as the libraries are built: the page's every byte is fetched before its first
# picture. The search keeps its -O3, which takes a third of -Oz's time a call; it is left
# out here, since emcc does not let a later -O3 undo an -Oz.
# The rest of the game's code is also optimised across its files at link time (4 KB less
# brotli before the first picture); the search stays out of that, as the libraries do.
set(not_the_search "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,mirtok_opponent>>")
add_compile_options("$<${not_the_search}:-Oz>" "$<${not_the_search}:-flto>")
add_link_options(-flto)

# The game and its tests throw and catch; wasm's own exceptions are the smallest and fastest.
# Nothing asks a type its name or casts by it: without RTTI the page carries no type names.
add_compile_options(-fwasm-exceptions "$<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>")
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)

# Programs run under node (the tests, the tools) see the real file system and exit with
# main's status; their folders add these. The page links without them. Their code is compiled
# optimised all the same, but binaryen's -O3 at link time takes some twenty times as long
# (40 s for the render tests) to save a tenth of a size that does not matter under node.
set(MIRTOK_NODE_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1 -O1)

if(BUILD_TESTING)
    # Single-threaded.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    include(${MIRTOK_ROOT}/cmake/SourceGTest.cmake)
    mirtok_gtest_from_source(
        "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${MIRTOK_ROOT}/web/compat/libcxx_compat.h>"
        -fwasm-exceptions "$<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>")
endif()
