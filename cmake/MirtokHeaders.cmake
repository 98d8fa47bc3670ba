# Each piece's headers are reachable as "<folder>/<file>.h" by the piece itself and by the
# targets that link it, and by nothing else: every target gets an include root of its own,
# holding links to just its headers. A piece that includes one it does not depend on fails
# to build, so the dependencies that CMake knows are the ones the code has.
#
#   mirtok_headers(target [PUBLIC header...] [PRIVATE header...])
#
# Headers are named from the project's root. MIRTOK_ROOT must be set.
function(mirtok_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE;INTERFACE")
    foreach(scope PUBLIC PRIVATE INTERFACE)
        if(NOT arg_${scope})
            continue()
        endif()
        string(TOLOWER ${scope} suffix)
        set(root ${CMAKE_BINARY_DIR}/include/${target}-${suffix})
        foreach(header IN LISTS arg_${scope})
            if(NOT EXISTS ${MIRTOK_ROOT}/${header})
                message(FATAL_ERROR "${target}: no header ${header}")
            endif()
            cmake_path(GET header PARENT_PATH folder)
            file(MAKE_DIRECTORY ${root}/${folder})
            file(CREATE_LINK ${MIRTOK_ROOT}/${header} ${root}/${header} SYMBOLIC)
        endforeach()
        target_include_directories(${target} ${scope} ${root})
    endforeach()
endfunction()
