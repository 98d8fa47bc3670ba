#!/usr/bin/env bash
# Builds Cairo, pixman and FreeType for WebAssembly from Debian's own source packages, the very
# versions the desktop build links, so that the browser draws the desktop's pixels.
#
# Usage: web/libs/build.sh BUILD_DIR
#
# The libraries go into BUILD_DIR/web-libs/<key>/prefix, where the key covers the versions, the
# patches and this script: a second run with nothing changed only prints the prefix. Progress
# goes to standard error; standard output carries one line, the prefix. BUILD_DIR/web-libs/env
# holds the same as shell assignments (MIRTOK_WEB_LIBS, EM_CONFIG, MIRTOK_WEB_NODE) for other
# scripts to source.
#
# Emscripten is Debian's. Its own configuration keeps a frozen cache in /usr and a node that
# does not find Debian's node modules, so the build gets its own configuration, node wrapper
# and cache under BUILD_DIR/web-libs/emscripten; the cache's system libraries are built once.
set -euo pipefail

[ $# -eq 1 ] || {
    echo "usage: web/libs/build.sh BUILD_DIR" >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
root=$(cd "$1" && pwd)/web-libs
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
say() { echo "web-libs: [${SECONDS}s] $*" >&2; }

# The upstream versions the patches are written for; the Debian revision is the one installed
# for the desktop build, or else the newest the archive offers.
declare -A upstream=([cairo]=1.16.0 [pixman]=0.42.2 [freetype]=2.12.1)
declare -A devpkg=([cairo]=libcairo2-dev [pixman]=libpixman-1-dev [freetype]=libfreetype-dev)
packages=(pixman freetype cairo)

# --- Emscripten: a private configuration, cache and node -------------------------------------
emdir=$root/emscripten
mkdir -p "$emdir/cache"
cat >"$emdir/node.new" <<'EOF'
#!/bin/sh
# Debian's emscripten 3.1.6 needs Debian's node modules, and mistakes node's global fetch
# (node 18 and later) for a browser's.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} exec /usr/bin/node --no-experimental-fetch "$@"
EOF
chmod +x "$emdir/node.new"
mv "$emdir/node.new" "$emdir/node"
cat >"$emdir/config" <<EOF
EMSCRIPTEN_ROOT = '/usr/share/emscripten'
LLVM_ROOT = '/usr/bin'
BINARYEN_ROOT = '/usr'
NODE_JS = '$emdir/node'
CACHE = '$emdir/cache'
FROZEN_CACHE = False
LLVM_ADD_VERSION = '14'
CLANG_ADD_VERSION = '14'
EOF
export EM_CONFIG=$emdir/config
unset EM_CACHE EM_NODE_JS EM_FROZEN_CACHE

# --- The cache key ------------------------------------------------------------------------------
declare -A debver
candidates=""
for p in "${packages[@]}"; do
    v=$(dpkg-query -W -f='${Version}' "${devpkg[$p]}" 2>/dev/null || true)
    debver[$p]=$v
done
apt_dir=$root/apt
apt_opts=(-o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
apt_update() {
    # A copy of the system's own sources, for source packages: no host name lives in the repo.
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local f n=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
        n=$((n + 1))
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' \
            >"$apt_dir/sources.list.d/$(basename "$f" .list)-src.list" || true
        n=$((n + 1))
    done
    [ "$n" -gt 0 ] || {
        echo "web-libs: no apt sources in /etc/apt to copy" >&2
        exit 1
    }
    say "updating a private list of Debian's source packages"
    apt-get "${apt_opts[@]}" update -qq >&2
}
for p in "${packages[@]}"; do
    if [ -z "${debver[$p]}" ]; then
        [ -n "$candidates" ] || {
            apt_update
            candidates=yes
        }
        debver[$p]=$(apt-cache "${apt_opts[@]}" showsrc "$p" | sed -n 's/^Version: //p' | sort -V | tail -1)
    fi
    case "${debver[$p]}" in "${upstream[$p]}"*) ;; *)
        echo "web-libs: $p ${debver[$p]} is not the ${upstream[$p]} the patches are written for" >&2
        exit 1
        ;;
    esac
done
key=$(
    {
        for p in "${packages[@]}"; do echo "$p=${debver[$p]}"; done
        emcc --version | head -1
        sha256sum "$here/build.sh" "$here"/patches/*.patch
    } | sha256sum | cut -c1-16
)
dir=$root/$key
prefix=$dir/prefix
write_env() {
    cat >"$root/env" <<EOF
MIRTOK_WEB_LIBS='$prefix'
EM_CONFIG='$EM_CONFIG'
MIRTOK_WEB_NODE='$emdir/node'
EOF
    echo "$prefix"
}
if [ -e "$prefix/.complete" ]; then
    write_env
    exit 0
fi

# --- Sources ------------------------------------------------------------------------------------
rm -rf "$dir"
mkdir -p "$dir/src" "$dir/build"
[ -n "$candidates" ] || apt_update
cd "$dir/src"
for p in "${packages[@]}"; do
    say "fetching $p ${debver[$p]}"
    if ! apt-get "${apt_opts[@]}" source --download-only -qq "$p=${debver[$p]}" >&2 2>"$dir/fetch.log"; then
        # pixman's Debian diff is missing from the archive; its upstream tarball is all it needs.
        if [ "$p" != pixman ] || ! ls pixman_"${upstream[pixman]}".orig.tar.* >/dev/null 2>&1; then
            cat "$dir/fetch.log" >&2
            exit 1
        fi
        say "pixman's Debian diff is missing from the archive: building its upstream tarball"
    fi
done
dpkg-source -x -q cairo_"${debver[cairo]}".dsc cairo >&2
dpkg-source -x -q freetype_"${debver[freetype]}".dsc freetype >&2
mkdir pixman && tar -xf pixman_"${upstream[pixman]}".orig.tar.* -C pixman --strip-components=1
for patch in "$here"/patches/*.patch; do
    p=$(basename "$patch")
    p=${p%%-*}
    say "applying $(basename "$patch")"
    patch -d "$p" -p1 -s <"$patch" >&2
done

# --- Build --------------------------------------------------------------------------------------
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cross=$dir/build/emscripten.cross
cat >"$cross" <<EOF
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
    say "building $name"
    meson setup "$dir/build/$name" "$dir/src/$name" --cross-file "$cross" --prefix "$prefix" \
        --libdir lib --buildtype release --default-library static --wrap-mode nodownload "$@" >&2
    ninja -C "$dir/build/$name" -j "$jobs" install >&2
}

meson_build pixman -Dmmx=disabled -Dsse2=disabled -Dssse3=disabled -Dvmx=disabled \
    -Darm-simd=disabled -Dneon=disabled -Da64-neon=disabled -Diwmmxt=disabled \
    -Dloongson-mmi=disabled -Dmips-dspr2=disabled -Dgnu-inline-asm=disabled -Dopenmp=disabled \
    -Dtimers=false -Dgtk=disabled -Dlibpng=disabled -Dtests=disabled
meson_build freetype -Dzlib=disabled -Dpng=disabled -Dbzip2=disabled -Dbrotli=disabled \
    -Dharfbuzz=disabled -Dtests=disabled

say "building cairo"
cd "$dir/src/cairo"
# Cairo's own gtk-doc.m4 serves; gtkdocize is not needed for a build without documents.
NOCONFIGURE=1 GTKDOCIZE=true autoreconf -fi >&2 2>&1
mkdir -p "$dir/build/cairo"
cd "$dir/build/cairo"
# The configure test for the float word order runs a program, which a cross build cannot;
# wasm is little-endian. Without pthread, Cairo must be told that it goes without a mutex.
# The checks link unoptimised, which is quicker; the library itself is built with -O2.
ax_cv_c_float_words_bigendian=no CPPFLAGS="-DCAIRO_NO_MUTEX=1" CFLAGS="-O0" \
    emconfigure "$dir/src/cairo/configure" --host=wasm32-unknown-emscripten --prefix="$prefix" \
    --enable-static --disable-shared --disable-dependency-tracking \
    --enable-ft --disable-fc --disable-png --disable-pthread --disable-xlib --disable-xcb \
    --disable-xlib-xrender --disable-gl --disable-glesv2 --disable-glesv3 --disable-egl \
    --disable-glx --disable-wgl --disable-quartz --disable-win32 --disable-ps --disable-pdf \
    --disable-svg --disable-script --disable-interpreter --disable-trace --disable-gobject \
    --disable-symbol-lookup --disable-valgrind --disable-full-testing --disable-gtk-doc \
    --without-x >&2
emmake make -C src -j "$jobs" CFLAGS="-O2" install >&2

touch "$prefix/.complete"
# The sources and objects are not needed again; the cache keeps only the installed libraries.
rm -rf "$dir/src" "$dir/build"
say "done: $prefix"
write_env
