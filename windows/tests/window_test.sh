#!/usr/bin/env bash
# End-to-end checks of the Windows game's window under Wine, on a private Xvfb with openbox.
# Usage: window_test.sh GROUP GAME.EXE SHOT WINE PREFIX [ARTIFACT_DIR]
#   GROUP: pictures | settings | more-games | silent | cli
#   SHOT: the native mirtok-shot, whose pictures the window must equal to the pixel
#   WINE: Wine's 64-bit loader; PREFIX: the Wine prefix to play in (made here when missing)
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
group=$1
exe=$2
shot=$3
wine=$4
prefix=$5
artifacts=${6:-}
here=$(dirname "$0")
. "$here/../../tests/harness/x11.sh"
. "$here/../../tests/harness/stage.sh"
. "$here/wine.sh"
need "$wine" flock

appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming
help_x=340 help_y=184.5 more_x=340.3 more_y=233.5
# Wine's first start in a new prefix makes it, which takes a while on a busy machine.
window_ms=60000

# Wine's own programs started by the game (its browser bridge) end with the test.
stop_wine() {
    "$wineserver" -k 2>/dev/null || true
}

# set_wine_dpi DPI: the DPI Wine gives every monitor, as winecfg sets it.
set_wine_dpi() {
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 || fail "cannot set Wine's DPI to $1"
    "$wineserver" -w
}

# The game started through Wine, with the harness's launch.
game=$work/game
cat >"$game" <<EOF
#!/bin/sh
exec "$wine" "$exe" "\$@"
EOF
chmod +x "$game"

# Each group begins as a first run: no settings from another group's run in the prefix.
start() {
    start_display
    make_prefix
    rm -rf "$appdata/mirtok-calculator"
    trap 'stop_wine; rm -rf "$appdata/mirtok-calculator"; harness_cleanup' EXIT
}

# A picture at a scale, its size, a key pressed and answered, Help and Escape.
pictures_at() { # pictures_at DPI SCALE W H
    local dpi=$1 w=$3 h=$4 size played
    stage_scale=$2
    set_wine_dpi "$dpi"
    expect_answer 7 2 2 "$stage_scale"
    played=(--seed 7 --scale "$stage_scale" --press 2,2 --frames 30)
    expected "help7-x$stage_scale" "${played[@]}" --button help
    expected "escaped7-x$stage_scale" "${played[@]}" --button help --key 27
    launch MIRTOK_SEED=7 || return 1
    size=$(window_size)
    [ "$size" = "$w $h" ] || fail "DPI $dpi: client area ${size/ /x}, not ${w}x$h"
    await_picture "opening7-x$stage_scale" "DPI $dpi: first deal"
    click_stage "${key_x[2]}" "${key_y[2]}"
    await_picture "answered7-22x$stage_scale" "DPI $dpi: key 2,2 pressed and answered"
    click_stage "$help_x" "$help_y"
    await_picture "help7-x$stage_scale" "DPI $dpi: Help"
    focus
    press_keys Escape
    await_picture "escaped7-x$stage_scale" "DPI $dpi: Escape closes the help"
    close_game
}

# DPI scale client-area: Wine's 100 % to 200 %. At 125 %, Windows' commonest setting, and at
# 175 % the stage's height in pixels is not whole (370 x 1.25 = 462.5).
dpi_cases=(
    "96 1 460 370"
    "120 1.25 575 463"
    "144 1.5 690 555"
    "168 1.75 805 648"
    "192 2 920 740"
)

pictures_group() {
    start
    local c
    for c in "${dpi_cases[@]}"; do
        # shellcheck disable=SC2086
        pictures_at $c
    done
}

settings_group() {
    start
    set_wine_dpi 96
    expected first7 --seed 7
    expected raised7 --seed 7 --button level
    expected twice7 --seed 7 --button level --button level

    launch MIRTOK_SEED=7 || exit 1
    await_picture first7 "first run"
    click_stage "$button_x" "$level_y"
    await_picture raised7 "Level clicked"
    click_stage "$button_x" "$exit_y"
    await_exit
    exited_cleanly "Exit"
    [ -s "$appdata/mirtok-calculator/mirtok.store" ] ||
        fail "Exit stored nothing in %APPDATA%\\mirtok-calculator: $(find "$WINEPREFIX/drive_c" -name '*.store')"

    launch MIRTOK_SEED=7 || exit 1
    await_picture raised7 "next run after Level and Exit"
    click_stage "$button_x" "$level_y"
    await_picture twice7 "Level clicked again"
    close_game

    # The close box keeps the level from before.
    launch MIRTOK_SEED=7 || exit 1
    await_picture raised7 "next run after the close box"
    close_game
    local left
    left=$(find "$appdata/mirtok-calculator" -mindepth 1 ! -name mirtok.store ! -name .lock)
    [ -z "$left" ] || fail "left beside the store: $left"
}

# More Games goes through the shell to Wine's browser bridge, which starts the desktop's
# browser: here a stand-in that notes the address.
more_games_group() {
    start
    set_wine_dpi 96
    mkdir -p "$work/bin"
    cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
EOF
    chmod +x "$work/bin/xdg-open"
    expected opening7 --seed 7
    launch MIRTOK_SEED=7 PATH="$work/bin:$PATH" || exit 1
    await_picture opening7 "first deal"
    click_stage "$more_x" "$more_y"
    wait_for "$picture_ms" test -s "$work/opened" || fail "More Games reached no browser"
    [ -s "$work/opened" ] && {
        [[ $(head -n 1 "$work/opened") == https://* ]] ||
            fail "the browser was given: $(cat "$work/opened")"
    }
    shows_now opening7 "the game after More Games"
    close_game
}

# No sound device (Wine's ALSA finds none): the game plays on silently.
silent_group() {
    start
    set_wine_dpi 96
    expect_answer 5 0 0
    launch MIRTOK_SEED=5 -- env -u SDL_AUDIODRIVER || exit 1
    await_picture opening5-x1 "first deal"
    click_stage "${key_x[0]}" "${key_y[0]}"
    await_picture answered5-00x1 "key 0,0 pressed and answered without sound"
    close_game
    # Wine's own driver may take the stream and drop it; where it refuses, the game says so
    # once and tries again at the next sound.
    [ "$(grep -cE "mirtok-calculator: (playing without sound|no sound for now)" "$work/game.err")" -le 1 ] ||
        fail "more than one word of the missing sound device: $(cat "$work/game.err")"
}

# --help and --version print to the console that started the program, in Windows' text
# mode (CR LF).
cli_group() {
    make_prefix
    trap 'stop_wine; harness_cleanup' EXIT
    local out code
    "$game" --version >"$work/out" 2>&1
    code=$?
    out=$(tr -d '\r' <"$work/out")
    [ "$code" = 0 ] || fail "--version: exit code $code"
    [[ $out =~ ^mirtok-calculator\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"
    "$game" --help >"$work/out" 2>&1
    code=$?
    out=$(tr -d '\r' <"$work/out")
    [ "$code" = 0 ] || fail "--help: exit code $code"
    [[ $out == usage:\ mirtok-calculator* ]] || fail "--help printed: $(head -n 1 <<<"$out")"
    grep -q '%APPDATA%' <<<"$out" || fail "--help does not say where the settings are"
    "$game" --bogus >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" = 2 ] || fail "--bogus: exit code $code"
    [ -s "$work/out" ] && fail "--bogus: printed on stdout: $(cat "$work/out")"
    out=$(tr -d '\r' <"$work/err" | grep '^mirtok-calculator: \|^usage: ')
    [ "$out" = "mirtok-calculator: unknown argument '--bogus'"$'\n'"usage: mirtok-calculator [--help | --version]" ] ||
        fail "--bogus: stderr says:"$'\n'"$(cat "$work/err")"
}

case $group in
pictures) pictures_group ;;
settings) settings_group ;;
more-games) more_games_group ;;
silent) silent_group ;;
cli) cli_group ;;
*)
    echo "unknown group $group"
    exit 2
    ;;
esac
[ "$failures" = 0 ] || exit 1
echo "windows $group: all checks passed"
