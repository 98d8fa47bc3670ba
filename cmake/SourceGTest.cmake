# GoogleTest for a cross build (emscripten, mingw-w64), which Debian's libgtest does not fit:
# built from Debian's sources (googletest) by the same compiler, with its own warnings rather
# than ours and the compile options given here instead.
#
#   mirtok_gtest_from_source([OPTION...])
function(mirtok_gtest_from_source)
    set(MIRTOK_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources (googletest)")
    if(NOT EXISTS "${MIRTOK_GTEST_SOURCE}/googletest/CMakeLists.txt")
        message(FATAL_ERROR "${MIRTOK_GTEST_SOURCE} holds no GoogleTest: install Debian's googletest")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    get_directory_property(our_options COMPILE_OPTIONS)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${ARGN}")
    add_subdirectory(${MIRTOK_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${our_options}")
endfunction()
