#!/usr/bin/env bash
# Builds SDL2, Cairo, pixman and FreeType as static Windows libraries with Debian's mingw-w64,
# from Debian's own source packages, those of Debian 12 (bookworm) whatever the host runs, so
# that the .exe holds the same libraries wherever it is built.
#
# Usage: windows/libs/build.sh BUILD_DIR
#
# The libraries are kept outside the clone, in the cache of scripts/lib/cache.sh
# (${XDG_CACHE_HOME:-$HOME/.cache}/mirtok-calculator/windows-libs-<key>/prefix), where the key
# covers the versions, the compiler, the patches and this script: a fresh clone with nothing
# changed only prints the prefix. Progress goes to standard error, one line a step; each step's
# own output goes to BUILD_DIR/windows-libs/logs/ and is shown only when the step fails.
# Standard output carries one line, the prefix.
set -euo pipefail

[ $# -eq 1 ] || {
    echo "usage: windows/libs/build.sh BUILD_DIR" >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/lib/cache.sh
source "$here/../../scripts/lib/cache.sh"
# shellcheck source=../../scripts/lib/debian-sources.sh
source "$here/../../scripts/lib/debian-sources.sh"
web_patches=$(cd "$here/../../web/libs/patches" && pwd)
mkdir -p "$1"
logs=$(cd "$1" && pwd)/windows-libs/logs
rm -rf "$logs"
mkdir -p "$logs"
export DEBIAN_SOURCES_LOG=$logs/apt.log
jobs=${MIRTOK_JOBS:-4}
say() { echo "windows-libs: [${SECONDS}s] $*" >&2; }

host=x86_64-w64-mingw32
# The -posix compilers: the -win32 thread model has no std::mutex or std::thread, and Debian's
# plain x86_64-w64-mingw32-gcc points at -win32.
cc=$host-gcc-posix
cxx=$host-g++-posix
command -v "$cc" >/dev/null || {
    echo "windows-libs: $cc is missing: install g++-mingw-w64-x86-64-posix" >&2
    exit 1
}

# The upstream versions the patches are written for, Debian bookworm's; the Debian revision is
# the newest bookworm offers (scripts/lib/debian-sources.sh).
declare -A upstream=([sdl2]=2.26.5 [cairo]=1.16.0 [pixman]=0.42.2 [freetype]=2.12.1)
declare -A srcpkg=([sdl2]=libsdl2 [cairo]=cairo [pixman]=pixman [freetype]=freetype)
packages=(pixman freetype cairo sdl2)
# FreeType keeps the browser build's module list; the other patches are Windows' own.
patches=("$web_patches"/freetype-modules.patch "$here"/patches/*.patch)

# run LOG COMMAND...: the command's output into LOG, shown only if it fails; then the build
# ends (the cache runs the builder where set -e does not hold).
run() {
    local log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "windows-libs: failed: $* (whole log: $log)" >&2
        exit 1
    fi
}

# --- The cache key ------------------------------------------------------------------------------
declare -A debver
for p in "${packages[@]}"; do
    debian_source_version "debver[$p]" "${srcpkg[$p]}" "${upstream[$p]}"
done
key=$(
    {
        for p in "${packages[@]}"; do echo "$p=${debver[$p]}"; done
        "$cc" --version | head -1
        "$cxx" --version | head -1
        # By content alone: a fresh clone elsewhere finds the same entry.
        cat "$here/build.sh" "${patches[@]}" | sha256sum
    } | sha256sum | cut -c1-16
)
# --- The build, into the cache entry's temporary folder OUT ----------------------------------
# Sources and objects go in OUT too and are removed at the end: the entry keeps only the
# installed libraries.
build_libs() {
    local out=$1
    local dest=$out/prefix src=$out/src build=$out/build
    local p patch start
    mkdir -p "$src" "$build" && cd "$src" || exit 1
    for p in "${packages[@]}"; do
        debian_source_fetch "${srcpkg[$p]}" "${debver[$p]}" || exit 1
    done
    run "$logs/unpack.log" dpkg-source -x -q cairo_"${debver[cairo]}".dsc cairo
    run "$logs/unpack.log" dpkg-source -x -q freetype_"${debver[freetype]}".dsc freetype
    run "$logs/unpack.log" dpkg-source -x -q libsdl2_"${debver[sdl2]}".dsc sdl2
    mkdir pixman && tar -xf pixman_"${upstream[pixman]}".orig.tar.* -C pixman --strip-components=1 || exit 1
    for patch in "${patches[@]}"; do
        p=$(basename "$patch")
        p=${p%%-*}
        say "applying $(basename "$patch")"
        run "$logs/patch.log" patch -d "$p" -p1 -s -i "$patch"
    done

    # --- Build --------------------------------------------------------------------------------------
    # Optimised for size: the game draws one small picture now and then, and every library is
    # inside its .exe. Each function in a section of its own, so that the game's --gc-sections
    # drops what it never calls; no debug information, which the game strips anyway. No
    # assertions, whose messages would carry the source files' names, and those names taken
    # from the sources on, so that nothing of this machine's folders lands in the program.
    flags="-Os -ffunction-sections -fdata-sections -DNDEBUG -ffile-prefix-map=$out/="
    export PKG_CONFIG_PATH=$dest/lib/pkgconfig PKG_CONFIG_LIBDIR=$dest/lib/pkgconfig
    cross=$build/mingw.cross
    cat >"$cross" <<EOF || exit 1
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$host-gcc-ar-posix'
ranlib = '$host-gcc-ranlib-posix'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'

[built-in options]
c_args = '$flags'

[properties]
needs_exe_wrapper = true

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    meson_build() {
        local name=$1 start=$SECONDS
        shift
        say "building $name"
        run "$logs/$name.log" meson setup "$build/$name" "$src/$name" --cross-file "$cross" \
            --prefix "$dest" --libdir lib --buildtype release --default-library static \
            --wrap-mode nodownload "$@"
        run "$logs/$name.log" ninja -C "$build/$name" -j "$jobs" install
        say "$name took $((SECONDS - start)) s"
    }

    # SIMD stays: pixman picks its fast paths at run time.
    meson_build pixman -Dopenmp=disabled -Dtimers=false -Dgtk=disabled -Dlibpng=disabled \
        -Dtests=disabled
    meson_build freetype -Dzlib=disabled -Dpng=disabled -Dbzip2=disabled -Dbrotli=disabled \
        -Dharfbuzz=disabled -Dtests=disabled

    start=$SECONDS
    say "building cairo"
    cd "$src/cairo" || exit 1
    # Cairo's own gtk-doc.m4 serves; gtkdocize is not needed for a build without documents.
    NOCONFIGURE=1 GTKDOCIZE=true run "$logs/cairo.log" autoreconf -fi
    mkdir -p "$build/cairo" && cd "$build/cairo" || exit 1
    # Cairo's win32 surface and font are not used: the game draws into image surfaces with
    # FreeType. The float word order test runs a program, which a cross build cannot.
    ax_cv_c_float_words_bigendian=no CPPFLAGS="-DCAIRO_WIN32_STATIC_BUILD=1" CFLAGS="$flags" \
        run "$logs/cairo.log" "$src/cairo/configure" --host=$host --prefix="$dest" \
        CC="$cc" AR="$host-gcc-ar-posix" RANLIB="$host-gcc-ranlib-posix" \
        --enable-static --disable-shared --disable-dependency-tracking \
        --enable-ft --disable-fc --disable-png --disable-xlib --disable-xcb \
        --disable-xlib-xrender --disable-gl --disable-glesv2 --disable-glesv3 --disable-egl \
        --disable-glx --disable-wgl --disable-quartz --disable-win32 --disable-win32-font \
        --disable-ps --disable-pdf --disable-svg --disable-script --disable-interpreter \
        --disable-trace --disable-gobject --disable-symbol-lookup --disable-valgrind \
        --disable-full-testing --disable-gtk-doc --without-x
    # libtool refuses the second -export-symbols that Cairo's Windows build asks for; a static
    # library exports nothing anyway.
    run "$logs/cairo.log" make -C src -j "$jobs" export_symbols= install
    say "cairo took $((SECONDS - start)) s"

    # SDL2 with only what the game uses: windows, events, threads, timers and the two audio
    # drivers. Loading stays, since WASAPI, DirectSound and the DPI functions are looked up at run
    # time. SDL_LEAN_AND_MEAN leaves out the YUV formats, RLE and the blitters made for each pair
    # of formats: the game draws straight into the window's own format, and SDL's one general
    # blitter serves the icon.
    start=$SECONDS
    say "building sdl2"
    run "$logs/sdl2.log" cmake -S "$src/sdl2" -B "$build/sdl2" -G Ninja \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_RC_COMPILER="$host-windres" -DCMAKE_FIND_ROOT_PATH=/usr/$host \
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags -DNDEBUG -DSDL_STATIC_PROGRAM -DSDL_LEAN_AND_MEAN=1" \
        -DCMAKE_INSTALL_PREFIX="$dest" -DCMAKE_INSTALL_LIBDIR=lib \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON \
        -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
        -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
        -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF \
        -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF \
        -DSDL_DIRECTX=ON -DSDL_WASAPI=ON -DSDL_XINPUT=OFF -DSDL_VIRTUAL_JOYSTICK=OFF
    run "$logs/sdl2.log" cmake --build "$build/sdl2" -j "$jobs"
    run "$logs/sdl2.log" cmake --install "$build/sdl2"
    say "sdl2 took $((SECONDS - start)) s"

    cd "$out" && rm -rf "$src" "$build" && find "$dest/lib" -name '*.la' -delete
}

entry=$(mirtok_cache_ensure "windows-libs-$key" build_libs)
say "libraries in $entry/prefix"
echo "$entry/prefix"
