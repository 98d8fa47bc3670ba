#!/usr/bin/env bash
# End-to-end checks of the real game window on a private Xvfb with openbox.
# Usage: window_test.sh GROUP GAME SHOT [ARTIFACT_DIR] [DESKTOP_FILE]
#   GROUP: window | play | filter | settings | scale | dpi | kiosk | cli
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
group=$1
game=$2
shot=$3
artifacts=${4:-}
desktop_file=${5:-}
here=$(dirname "$0")
. "$here/../harness/x11.sh"
. "$here/../harness/stage.sh"

# has_size W H WHAT: the client area and the size hints fix W x H pixels.
has_size() {
    local size hints
    size=$(window_size)
    [ "$size" = "$1 $2" ] || fail "$3: client area ${size/ /x}, not $1x$2"
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    grep -q "minimum size: $1 by $2" <<<"$hints" && grep -q "maximum size: $1 by $2" <<<"$hints" ||
        fail "$3: size hints do not fix $1x$2:"$'\n'"$hints"
}

window_group() {
    start_display
    launch MIRTOK_SEED=5 || exit 1
    [ "$(xprop -id "$wid" -notype WM_NAME)" = 'WM_NAME = "MIRTOK Calculator"' ] ||
        fail "title: $(xprop -id "$wid" WM_NAME)"
    [ "$(xprop -id "$wid" -notype _NET_WM_NAME)" = '_NET_WM_NAME = "MIRTOK Calculator"' ] ||
        fail "UTF-8 title: $(xprop -id "$wid" _NET_WM_NAME)"
    # The desktop matches a window to its menu entry, and so its icon, by the class: the
    # second string of WM_CLASS.
    local startup wm_class
    startup=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
    wm_class=$(xprop -id "$wid" -notype WM_CLASS)
    [ -n "$startup" ] && [[ $wm_class == 'WM_CLASS = "'*'", "'"$startup"'"' ]] ||
        fail "$wm_class; the desktop file's StartupWMClass=$startup"

    has_size 460 370 "1x"
    local actions
    actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
    grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" || fail "cannot be minimized: $actions"
    grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "cannot be closed: $actions"
    grep -Eq '_NET_WM_ACTION_(RESIZE|MAXIMIZE)' <<<"$actions" && fail "resizable or maximizable: $actions"

    # SDL centres the client area and the window manager then hangs its frame on that corner,
    # so allow the frame's extents either way.
    local info x y left right top bottom
    info=$(xwininfo -id "$wid")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    IFS=', ' read -r left right top bottom < <(xprop -id "$wid" -notype _NET_FRAME_EXTENTS | sed 's/.*= //')
    local dx=$((2 * x + 460 - screen_w)) dy=$((2 * y + 370 - screen_h))
    [ "${dx#-}" -le $((2 * (left > right ? left : right))) ] && [ "${dy#-}" -le $((2 * (top + bottom))) ] ||
        fail "not centred: client at +$x+$y on a ${screen_w}x$screen_h screen (frame $left,$right,$top,$bottom)"

    xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "no 48x48 window icon"

    expected opening5 --seed 5
    await_picture opening5 "opening screen of seed 5"

    # Minimized and shown again, it draws the same picture.
    xdotool windowminimize --sync "$wid"
    # openbox sets the state a moment after the unmap that --sync waits for.
    wait_for "$picture_ms" eval 'xprop -id "$wid" WM_STATE | grep -q Iconic' ||
        fail "minimizing did not iconify: $(xprop -id "$wid" WM_STATE)"
    xdotool windowactivate --sync "$wid"
    await_picture opening5 "after minimize and restore"
    close_game
}

play_group() {
    start_display
    local seed row col
    for c in "${play_cases[@]}"; do
        read -r seed row col <<<"$c"
        expect_answer "$seed" "$row" "$col"
        launch MIRTOK_SEED="$seed" || exit 1
        await_picture "opening$seed-x1" "seed $seed: opening"
        click_stage "${key_x[col]}" "${key_y[row]}"
        await_picture "answered$seed-$row${col}x1" "seed $seed: key $row,$col pressed and answered"
        close_game
    done
}

filter_group() {
    start_display
    expected opening9 --seed 9
    expected level9 --seed 9 --button level
    launch MIRTOK_SEED=9 || exit 1
    await_picture opening9 "opening"
    focus
    click_stage "${key_x[0]}" "${key_y[0]}" 3
    click_stage "$button_x" "$level_y" 3
    press_keys Tab shift+Tab ctrl+Tab ctrl+shift+Tab
    shows_now opening9 "right presses and Tab"
    # Events arrive in order: once this left click shows, the right ones were dropped, not late.
    click_stage "$button_x" "$level_y" 1
    await_picture level9 "left click on Level after right clicks"
    close_game
}

settings_group() {
    start_display
    expected first7 --seed 7
    expected raised7 --seed 7 --button level
    expected raised7s --seed 7 --button level --sound
    expected twice7s --seed 7 --button level --button level --sound

    launch MIRTOK_SEED=7 || exit 1
    await_picture first7 "first run"
    click_stage "$button_x" "$level_y"
    await_picture raised7 "Level clicked"
    click_stage "$button_x" "$exit_y"
    await_exit
    exited_cleanly "Exit"
    find "$work" -name mirtok.store -size +0 | grep -q . || fail "Exit stored nothing"

    launch MIRTOK_SEED=7 || exit 1
    await_picture raised7 "next run after Level and Exit"
    click_stage "$button_x" "$level_y"
    click_stage "$sound_x" "$sound_y"
    await_picture twice7s "Level and sound clicked"
    close_game

    # The close box keeps the level from before; the sound was stored at its click.
    launch MIRTOK_SEED=7 || exit 1
    await_picture raised7s "next run after the close request"
    close_game
}

# The window at a scale: its size, its first picture, and a click mapped back to the stage.
scaled_run() { # scaled_run SCALE W H WHAT [VAR=VALUE...]
    stage_scale=$1
    local w=$2 h=$3 what=$4
    shift 4
    expect_answer 7 2 2 "$stage_scale"
    launch MIRTOK_SEED=7 "$@" || return 1
    has_size "$w" "$h" "$what"
    await_picture "opening7-x$stage_scale" "$what: opening"
    click_stage "${key_x[2]}" "${key_y[2]}"
    await_picture "answered7-22x$stage_scale" "$what: key 2,2 pressed and answered"
    close_game
}

scale_group() {
    start_display
    scaled_run 2 920 740 "GDK_SCALE=2" GDK_SCALE=2
}

# Xft.dpi, as GNOME and KDE set it at 125 % to 200 %: dpi / 96 the scale. At 125 % and 175 %
# the stage's height in pixels is not whole (370 x 1.25 = 462.5).
dpi_cases=(
    "120 1.25 575 463"
    "144 1.5 690 555"
    "168 1.75 805 648"
    "192 2 920 740"
)

dpi_group() {
    start_display
    local dpi s w h
    for c in "${dpi_cases[@]}"; do
        read -r dpi s w h <<<"$c"
        set_dpi "$dpi"
        scaled_run "$s" "$w" "$h" "Xft.dpi $dpi"
    done
    # GDK_SCALE, where set, wins over the desktop's dpi.
    scaled_run 1 460 370 "Xft.dpi 192 with GDK_SCALE=1" GDK_SCALE=1
}

# A kiosk's window manager gives the window the whole screen: the stage is drawn centred in
# it, on white, at its own size, and clicks reach what they land on.
kiosk_group() {
    start_display 1024x768 matchbox
    local seed row col
    read -r seed row col <<<"${play_cases[0]}"
    expect_answer "$seed" "$row" "$col"
    framed "opening$seed-x1"
    framed "answered$seed-$row${col}x1"
    launch MIRTOK_SEED="$seed" || exit 1
    await_picture "kiosk-opening$seed-x1" "the stage centred on the kiosk's screen"
    click $((stage_x + key_x[col])) $((stage_y + key_y[row]))
    await_picture "kiosk-answered$seed-$row${col}x1" "key $row,$col pressed on the centred stage"
    close_game
}

# name | environment: no display at all, or one that answers nobody.
no_display_cases=(
    "unset|-u DISPLAY"
    "unreachable|DISPLAY=:unreachable"
    "no server|DISPLAY=:59999"
)

cli_group() {
    local name envs out err code
    for c in "${no_display_cases[@]}"; do
        name=${c%%|*}
        envs=${c#*|}
        # shellcheck disable=SC2086
        timeout $((exit_ms / 1000)) env $envs "$game" >"$work/out" 2>"$work/err"
        code=$?
        out=$(cat "$work/out")
        err=$(cat "$work/err")
        [ "$code" != 0 ] && [ "$code" != 124 ] || fail "display $name: exit code $code"
        [ -z "$out" ] || fail "display $name: printed on stdout: $out"
        [ "$(wc -l <<<"$err")" = 1 ] && [[ $err == "mirtok-calculator: "?* ]] ||
            fail "display $name: not one clear line on stderr:"$'\n'"$err"
    done

    local version
    version=$(env -u DISPLAY "$game" --version)
    code=$?
    [ "$code" = 0 ] || fail "--version: exit code $code"
    [[ $version =~ ^mirtok-calculator\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $version"
    out=$(env -u DISPLAY "$game" --help)
    code=$?
    [ "$code" = 0 ] || fail "--help: exit code $code"
    [[ $out == usage:\ mirtok-calculator* ]] || fail "--help printed: $(head -n 1 <<<"$out")"
    # An argument it does not know: the usage on stderr and exit code 2, no window.
    env -u DISPLAY "$game" --bogus >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" = 2 ] || fail "--bogus: exit code $code"
    [ -s "$work/out" ] && fail "--bogus: printed on stdout: $(cat "$work/out")"
    [ "$(head -n 1 "$work/err")" = "mirtok-calculator: unknown argument '--bogus'" ] &&
        grep -qx 'usage: mirtok-calculator .*' "$work/err" ||
        fail "--bogus: stderr says:"$'\n'"$(cat "$work/err")"
}

case "$group" in
    window | play | filter | settings | scale | dpi | kiosk | cli) "${group}_group" ;;
    *)
        echo "unknown group $group"
        exit 2
        ;;
esac

[ "$failures" = 0 ] || exit 1
echo "e2e $group: all checks passed"
