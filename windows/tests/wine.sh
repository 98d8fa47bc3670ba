# shellcheck shell=bash
# Wine for the end-to-end tests, sourced after tests/harness/x11.sh with `wine` (Wine's 64-bit
# loader) and `prefix` (the Wine prefix to play in) set: Wine quiet, without its Mono and Gecko
# installers and without its Wayland driver (Wine 10's, which says on standard error that it
# finds no Wayland; the tests play on X11), its server beside the loader, and make_prefix.

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv=d"
wineserver=$(dirname "$wine")/wineserver

# The prefix, made once (make_wine_prefix.sh); a prefix that cannot be made ends the test.
make_prefix() {
    "$(dirname "${BASH_SOURCE[0]}")/make_wine_prefix.sh" "$wine" "$WINEPREFIX" || {
        echo "FAIL: no Wine prefix"
        exit 1
    }
}
