#!/usr/bin/env bash
# Two builds of one commit give what a Windows player downloads byte for byte: the program,
# the zip and the installer of a second build, in a folder of another name and at another
# time, against this build's.
# Usage: reproducible_test.sh SOURCE_DIR BUILD_DIR SECOND_DIR CMAKE_OPTION...
#   BUILD_DIR: the tree whose downloads are held to; SECOND_DIR: made anew for the second build
# Exits 0 when all three are equal, 1 when one differs or the second build failed.
set -u
source_dir=$1
build_dir=$2
second=$3
shift 3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$second"
mkdir -p "$second"
log=$second.log
if ! { cmake -S "$source_dir" -B "$second" -G Ninja -DBUILD_TESTING=OFF "$@" &&
    cmake --build "$second" --target mirtok_windows_dist -j "${MIRTOK_JOBS:-4}"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "FAIL: the second build failed (whole log: $log)"
    exit 1
fi

for f in dist/files/mirtok-calculator.exe dist/*.zip dist/*-setup.exe; do
    for first in "$build_dir"/$f; do
        again=$second/${first#"$build_dir"/}
        if [ ! -e "$again" ]; then
            fail "the second build made no ${first#"$build_dir"/}"
        elif ! cmp -s "$first" "$again"; then
            fail "${first#"$build_dir"/} differs: $(cmp -l "$first" "$again" 2>/dev/null | wc -l) bytes, the first at $(cmp "$first" "$again" 2>&1 | sed 's/.*differ: //')"
        fi
    done
done
[ "$failures" = 0 ] || exit 1
rm -rf "$second" "$log"
echo "reproducible: the program, the zip and the installer of two builds are equal"
