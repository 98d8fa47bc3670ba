#!/usr/bin/env bash
# Makes a Wine prefix once, however many tests ask for it at the same time: the first makes it,
# the others wait for it. A prefix counts as made only once wineboot and the server it started
# have ended well; one that an attempt left half made is made anew. Wine's Mono and Gecko
# installers stay out: the programs need neither, and no network could fetch them.
# Usage: make_wine_prefix.sh WINE PREFIX    (WINE: Wine's 64-bit loader)
# Exits 0 once the prefix is made; 1, with wineboot's words on stderr, when it cannot be.
set -u
wine=$1
prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wineserver=$(dirname "$wine")/wineserver

[ -e "$prefix/.made" ] && exit 0
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -e "$prefix/.made" ] && exit 0
if [ -e "$prefix" ]; then
    "$wineserver" -k 2>/dev/null
    rm -rf "$prefix"
fi
log=$prefix.wineboot.log
if "$wine" wineboot --init >"$log" 2>&1 && "$wineserver" -w; then
    touch "$prefix/.made"
    rm -f "$log"
    exit 0
fi
echo "cannot make the Wine prefix $prefix:" >&2
cat "$log" >&2
exit 1
