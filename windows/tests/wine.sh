# shellcheck shell=bash
# Wine for the end-to-end tests, sourced after tests/harness/x11.sh with `wine` (Wine's 64-bit
# loader) and `prefix` (the Wine prefix to play in) set: Wine quiet and without its Mono and
# Gecko installers, its server beside the loader, and make_prefix.

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(dirname "$wine")/wineserver

# The prefix, made once; the Wine of another test making it is waited for. A prefix that
# cannot be made ends the test.
make_prefix() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -e "$WINEPREFIX/.made" ]; then
            "$wine" wineboot --init >"$work/wineboot.log" 2>&1 && "$wineserver" -w &&
                touch "$WINEPREFIX/.made"
        fi
    ) 9>"$WINEPREFIX.lock"
    [ -e "$WINEPREFIX/.made" ] || {
        echo "FAIL: cannot make the Wine prefix $WINEPREFIX:"
        cat "$work/wineboot.log"
        exit 1
    }
}
