#!/usr/bin/env bash
# `cmake --install` into a scratch DESTDIR puts every file where the desktop looks for it,
# and nothing else; the pieces agree with one another (names, sizes, version).
# Usage: install_tree_test.sh BUILD_DIR GAMESDIR APP_ID VERSION
set -euo pipefail
build=$1 gamesdir=$2 id=$3 version=$4

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

expected=$(
    sort <<EOF_LIST
$gamesdir/mirtok-calculator
$gamesdir/mirtok-solve
$gamesdir/mirtok-sim
share/applications/$id.desktop
share/metainfo/$id.metainfo.xml
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man6/mirtok-calculator.6.gz
share/man/man6/mirtok-solve.6.gz
share/man/man6/mirtok-sim.6.gz
share/doc/mirtok-calculator/copyright
share/doc/mirtok-calculator/changelog.gz
EOF_LIST
)
actual=$(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    fail "the install tree differs from the expected files (< expected, > installed):"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

for program in mirtok-calculator mirtok-solve mirtok-sim; do
    binary=$usr/$gamesdir/$program
    [ -x "$binary" ] || {
        fail "$program is not executable"
        continue
    }
    said=$("$binary" --version) || fail "$program --version fails"
    [ "$said" = "$program $version" ] || fail "$program --version says '$said'"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20 of its header.
for png in "$usr"/share/icons/hicolor/*x*/apps/"$id".png; do
    [ -f "$png" ] || continue
    dir=$(basename "$(dirname "$(dirname "$png")")")
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "${w}x${h}" = "$dir" ] || fail "$dir/apps/$id.png is ${w}x${h}"
done
svg=$usr/share/icons/hicolor/scalable/apps/$id.svg
if [ -f "$svg" ]; then
    grep -q '<svg[^>]* width="256px" height="256px" viewBox="0 0 256 256"' "$svg" ||
        fail "the scalable icon has no 256 px square root"
    grep -q '</svg>' "$svg" || fail "the scalable icon is cut short"
fi

desktop=$usr/share/applications/$id.desktop
if [ -f "$desktop" ]; then
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$icon" = "$id" ] || fail "the desktop entry's Icon=$icon is not the installed icon $id"
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ -x "$usr/$gamesdir/${exec_line%% *}" ] || fail "the desktop entry's Exec=$exec_line is not installed"
fi

# Debian's policy: maximal compression, and neither a name nor a time in the header.
for gz in "$usr"/share/man/man6/*.gz "$usr"/share/doc/mirtok-calculator/changelog.gz; do
    [ -f "$gz" ] || continue
    gzip -t "$gz" || fail "$gz is no gzip file"
    read -r flags m1 m2 m3 m4 < <(od -An -tu1 -j3 -N5 "$gz")
    [ "$((flags & 8))" -eq 0 ] || fail "$gz keeps the file's name"
    [ "$m1$m2$m3$m4" = "0000" ] || fail "$gz keeps a time stamp"
done
changelog_version=$(gzip -dc "$usr/share/doc/mirtok-calculator/changelog.gz" 2>/dev/null | sed -n '1s/^mirtok-calculator (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is '$changelog_version'"

# The metainfo, its launchable desktop entry and its icon, as the software centre reads them.
appstreamcli validate-tree --no-net "$root" >&2 || fail "appstreamcli validate-tree rejects the tree"

[ "$failed" -eq 0 ] && echo "install tree: $(wc -l <<<"$expected") files, all in place"
exit "$failed"
