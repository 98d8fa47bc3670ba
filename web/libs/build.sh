#!/usr/bin/env bash
# Builds Cairo, pixman and FreeType for WebAssembly from Debian's own source packages, those of
# Debian 12 (bookworm) whatever the host runs, so that the page holds the same libraries
# wherever it is built.
#
# Usage: web/libs/build.sh BUILD_DIR
#
# The libraries are kept outside the clone, in the cache of scripts/lib/cache.sh
# (${XDG_CACHE_HOME:-$HOME/.cache}/mirtok-calculator/web-libs-<key>/prefix), where the key
# covers the versions, the patches and this script: a fresh clone with nothing changed only
# prints the prefix. Progress goes to standard error, one line a step; each step's own output
# goes to BUILD_DIR/web-libs/logs/ and is shown only when the step fails. Standard output
# carries one line, the prefix. BUILD_DIR/web-libs/env holds the same as shell assignments
# (MIRTOK_WEB_LIBS, EM_CONFIG, MIRTOK_WEB_NODE) for other scripts to source.
#
# Emscripten is Debian's. Its own configuration keeps a frozen cache in /usr and a node that
# does not find Debian's node modules, so the build gets its own configuration (the package's,
# with a node wrapper and a cache of its own) under BUILD_DIR/web-libs/emscripten. That cache
# starts as a copy of the system libraries built once into the cache outside the clone
# (emscripten-<key>).
set -euo pipefail

[ $# -eq 1 ] || {
    echo "usage: web/libs/build.sh BUILD_DIR" >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/lib/cache.sh
source "$here/../../scripts/lib/cache.sh"
# shellcheck source=../../scripts/lib/debian-sources.sh
source "$here/../../scripts/lib/debian-sources.sh"
mkdir -p "$1"
root=$(cd "$1" && pwd)/web-libs
jobs=${MIRTOK_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
# Emscripten's own builds (its system libraries) take as many.
export EMCC_CORES=$jobs
say() { echo "web-libs: [${SECONDS}s] $*" >&2; }

# step WHAT COMMAND...: runs COMMAND with its output in a log of its own, shown only if it fails,
# and then ends the build (the cache runs the builders where set -e does not hold). attempt is
# the same but only returns the failure, for a caller with a way round it.
logs=$root/logs
mkdir -p "$logs"
export DEBIAN_SOURCES_LOG=$logs/apt.log
log_of() { echo "$logs/$(echo "$1" | tr -c 'A-Za-z0-9._\n-' '-').log"; }
attempt() {
    say "$1"
    "${@:2}" >"$(log_of "$1")" 2>&1
}
show_log() {
    echo "web-libs: $1 failed; its log, $(log_of "$1"):" >&2
    cat "$(log_of "$1")" >&2
}
step() {
    attempt "$@" || {
        show_log "$1"
        exit 1
    }
}

# The upstream versions the patches are written for, Debian bookworm's; the Debian revision is
# the newest bookworm offers (scripts/lib/debian-sources.sh).
declare -A upstream=([cairo]=1.16.0 [pixman]=0.42.2 [freetype]=2.12.1)
packages=(pixman freetype cairo)

# --- Emscripten: a private configuration, cache and node -------------------------------------
emdir=$root/emscripten
mkdir -p "$emdir"
cat >"$emdir/node.new" <<'EOF'
#!/bin/sh
# Debian's emscripten 3.1.6 needs Debian's node modules, and mistakes node's global fetch
# (node 18 and later) for a browser's.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} exec /usr/bin/node --no-experimental-fetch "$@"
EOF
chmod +x "$emdir/node.new"
mv "$emdir/node.new" "$emdir/node"
# The installed emscripten's own configuration (its clang's version, its tools' places), with
# the private node and cache after it: the later setting holds.
em_system_config=/usr/share/emscripten/.emscripten
[ -f "$em_system_config" ] || {
    echo "web-libs: $em_system_config, the emscripten package's configuration, is missing" >&2
    exit 1
}
{
    cat "$em_system_config"
    cat <<EOF

# The build's own, after the system's
NODE_JS = '$emdir/node'
CACHE = '$emdir/cache'
FROZEN_CACHE = False
EOF
} >"$emdir/config"
export EM_CONFIG=$emdir/config
unset EM_CACHE EM_NODE_JS EM_FROZEN_CACHE

# The system libraries the libraries' checks, the game, its tests and its tools link (with
# wasm's exceptions, "-except"), built once for every clone. A library missing from the list
# is still built, into the private copy.
em_libs=(libc libc-debug libcompiler_rt libdlmalloc libstubs libstubs-debug libnoexit
    libc++-noexcept libc++abi-noexcept libc++-except libc++abi-except libunwind-except
    libsockets libhtml5 libGL libal)
build_em_libs() {
    EM_CACHE=$1 step "building emscripten's system libraries" embuilder build "${em_libs[@]}"
    # Emscripten empties a cache whose record of the configuration is not its own.
    rm -f "$1/sanity.txt" "$1/cache.lock"
}
em_key=emscripten-$(
    {
        emcc --version | head -1
        cat "$em_system_config"
        echo "${em_libs[*]}"
        declare -f build_em_libs
    } | sha256sum | cut -c1-16
)
em_entry=$(mirtok_cache_ensure "$em_key" build_em_libs)
if [ "$(cat "$emdir/cache/.mirtok-from" 2>/dev/null)" != "$em_key" ]; then
    rm -rf "$emdir/cache" "$emdir/cache.new"
    cp -a "$em_entry" "$emdir/cache.new"
    rm -f "$emdir/cache.new/$mirtok_cache_manifest"
    echo "$em_key" >"$emdir/cache.new/.mirtok-from"
    mv -T "$emdir/cache.new" "$emdir/cache"
fi

# --- The cache key ------------------------------------------------------------------------------
declare -A debver
for p in "${packages[@]}"; do
    debian_source_version "debver[$p]" "$p" "${upstream[$p]}"
done
key=$(
    {
        for p in "${packages[@]}"; do echo "$p=${debver[$p]}"; done
        emcc --version | head -1
        # By content only: every clone, wherever it lies, shares the entry.
        cd "$here" && sha256sum build.sh patches/*.patch
    } | sha256sum | cut -c1-16
)
write_env() {
    cat >"$root/env" <<EOF
MIRTOK_WEB_LIBS='$1'
EM_CONFIG='$EM_CONFIG'
MIRTOK_WEB_NODE='$emdir/node'
EOF
    echo "$1"
}

# --- The build, into the cache entry's temporary folder OUT ----------------------------------
# Sources and objects go in OUT too and are removed at the end: the entry keeps only the
# installed libraries, and their pkg-config files find them wherever the folder lies.
build_libs() {
    local out=$1
    local prefix=$out/prefix src=$out/src build=$out/build
    # Compiled with wasm's exceptions, as the game is, so that FreeType's setjmp is of the kind
    # the game's link takes: emscripten 3.1.69 links only wasm's own there, 3.1.6 its own.
    export EMCC_CFLAGS="${EMCC_CFLAGS:+$EMCC_CFLAGS }-fwasm-exceptions"
    mkdir -p "$src" "$build" && cd "$src" || exit 1
    local p
    for p in "${packages[@]}"; do
        debian_source_fetch "$p" "${debver[$p]}" || exit 1
    done
    step "unpacking cairo" dpkg-source -x cairo_"${debver[cairo]}".dsc cairo
    step "unpacking freetype" dpkg-source -x freetype_"${debver[freetype]}".dsc freetype
    mkdir pixman || exit 1
    step "unpacking pixman" tar -xf pixman_"${upstream[pixman]}".orig.tar.* -C pixman \
        --strip-components=1
    local patch
    for patch in "$here"/patches/*.patch; do
        p=$(basename "$patch")
        p=${p%%-*}
        step "applying $(basename "$patch")" patch -d "$p" -p1 -i "$patch"
    done

    # Size first: the page fetches every byte before its first picture. Without assertions,
    # which would carry their expressions and file names along.
    local lib_cflags="-Oz -DNDEBUG"
    export PKG_CONFIG_PATH=$prefix/lib/pkgconfig PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
    export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    local cross=$build/emscripten.cross
    cat >"$cross" <<EOF || exit 1
[binaries]
c = 'emcc'
cpp = 'em++'
ar = 'emar'
ranlib = 'emranlib'
pkgconfig = 'pkg-config'

[properties]
needs_exe_wrapper = true

[host_machine]
system = 'emscripten'
cpu_family = 'wasm32'
cpu = 'wasm32'
endian = 'little'
EOF
    meson_build() {
        local name=$1
        shift
        step "configuring $name" meson setup "$build/$name" "$src/$name" --cross-file "$cross" \
            --prefix "$prefix" --libdir lib --buildtype plain -Db_ndebug=true \
            -Dc_args="$lib_cflags" --default-library static --wrap-mode nodownload "$@"
        step "building $name" ninja -C "$build/$name" -j "$jobs" install
    }

    meson_build pixman -Dmmx=disabled -Dsse2=disabled -Dssse3=disabled -Dvmx=disabled \
        -Darm-simd=disabled -Dneon=disabled -Da64-neon=disabled -Diwmmxt=disabled \
        -Dloongson-mmi=disabled -Dmips-dspr2=disabled -Dgnu-inline-asm=disabled \
        -Dopenmp=disabled -Dtimers=false -Dgtk=disabled -Dlibpng=disabled -Dtests=disabled
    meson_build freetype -Dzlib=disabled -Dpng=disabled -Dbzip2=disabled -Dbrotli=disabled \
        -Dharfbuzz=disabled -Dtests=disabled

    cd "$src/cairo" || exit 1
    # Cairo's own gtk-doc.m4 serves; gtkdocize is not needed for a build without documents.
    NOCONFIGURE=1 GTKDOCIZE=true step "preparing cairo" autoreconf -fi
    mkdir -p "$build/cairo" && cd "$build/cairo" || exit 1
    # The configure test for the float word order runs a program, which a cross build cannot;
    # wasm is little-endian. Without pthread, Cairo must be told that it goes without a mutex.
    # The checks link unoptimised, which is quicker; the library itself is built as the others.
    ax_cv_c_float_words_bigendian=no CPPFLAGS="-DCAIRO_NO_MUTEX=1" CFLAGS="-O0" \
        step "configuring cairo" emconfigure "$src/cairo/configure" \
        --host=wasm32-unknown-emscripten --prefix="$prefix" \
        --enable-static --disable-shared --disable-dependency-tracking \
        --enable-ft --disable-fc --disable-png --disable-pthread --disable-xlib --disable-xcb \
        --disable-xlib-xrender --disable-gl --disable-glesv2 --disable-glesv3 --disable-egl \
        --disable-glx --disable-wgl --disable-quartz --disable-win32 --disable-ps --disable-pdf \
        --disable-svg --disable-script --disable-interpreter --disable-trace --disable-gobject \
        --disable-symbol-lookup --disable-valgrind --disable-full-testing --disable-gtk-doc \
        --without-x
    step "building cairo" emmake make -C src -j "$jobs" CFLAGS="$lib_cflags" install

    cd "$out" && rm -rf "$src" "$build" && find "$prefix/lib" -name '*.la' -delete &&
        sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$prefix"/lib/pkgconfig/*.pc
}

entry=$(mirtok_cache_ensure "web-libs-$key" build_libs)
write_env "$entry/prefix"
