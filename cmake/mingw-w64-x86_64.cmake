# Cross-compiles for 64-bit Windows with Debian's mingw-w64, the -posix thread model: the
# -win32 one has no std::mutex, std::condition_variable or std::thread, and Debian's plain
# x86_64-w64-mingw32-g++ points at it.
#
# MIRTOK_WINDOWS_LIBS: the prefix holding SDL2, Cairo, pixman and FreeType built for Windows
# (what windows/libs/build.sh prints).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)
set(CMAKE_AR ${mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile reads this file again, without the cache: hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIRTOK_WINDOWS_LIBS)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw} ${MIRTOK_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
