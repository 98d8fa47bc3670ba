#!/usr/bin/env bash
# End-to-end checks of the real game's native window on a private KWin, on its virtual output
# at a fractional scale.
# Usage: kwin_test.sh SCALE GAME SHOT KWIN_SHOT KWIN_INPUT DESKTOP_FILE [ARTIFACT_DIR]
#   SCALE: 1.25 | 1.5 | 1.75 (the window drawn at that scale itself, through
#   wp_fractional_scale_v1 and wp_viewporter, not at 2 and shrunk: what the output shows of
#   it is mirtok-shot's picture at that scale, even where 370 points end on a half pixel,
#   through a key pressed and answered, and Exit ends the game with 0)
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
scale=$1
game=$2
shot=$3
kwin_shot=$4
kwin_input=$5
desktop_file=$6
artifacts=${7:-}
here=$(dirname "$0")
. "$here/../harness/kwin.sh"
. "$here/../harness/stage.sh"

start_display "$scale"
log=$work/game.err
launch MIRTOK_SEED="${play_cases[0]%% *}" SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=1 || exit 1
grep -q '"wp_fractional_scale_manager_v1"' "$log" ||
    fail "$(kwin_wayland --version 2>/dev/null) offers no wp_fractional_scale_v1"

size=$(window_size)
[ "$size" = "460 370" ] || fail "${size/ /x} points, not 460x370"
id=$(basename "$desktop_file" .desktop)
[ "$(window_field desktopFile)" = "$id" ] || fail "desktop file $(window_field desktopFile), not $id"

# The last picture's buffer and where it is shown, in the protocol log: the stage's points
# times the scale, rounded, on 460 x 370 points. The stage's buffers are opaque (XRGB8888,
# format 1), unlike the cursor's, made once the pointer enters the window.
pixels=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", int(460 * s + 0.5), int(370 * s + 0.5) }')
at_fraction() {
    local buffer shown
    buffer=$(grep -E 'wl_shm_pool[@#][0-9]+\.create_buffer\(.*, 1\)$' "$log" | tail -n 1 |
        sed -E 's/.*create_buffer\([^,]*, [0-9]+, ([0-9]+), ([0-9]+),.*/\1x\2/')
    shown=$(grep -E 'wp_viewport[@#][0-9]+\.set_destination\(' "$log" | tail -n 1 |
        sed -E 's/.*set_destination\(([0-9]+), ([0-9]+)\).*/\1x\2/')
    [ "$buffer" = "$pixels" ] && [ "$shown" = 460x370 ]
}
wait_for "$picture_ms" at_fraction ||
    fail "scale $scale: not drawn at $pixels on 460x370 points: $(grep -E 'create_buffer|set_destination|preferred_scale' "$log" | tail -n 4)"

read -r seed row col <<<"${play_cases[0]}"
expect_answer "$seed" "$row" "$col" "$scale"
await_picture "opening$seed-x$scale" "scale $scale: opening"
click_stage "${key_x[col]}" "${key_y[row]}"
await_picture "answered$seed-$row${col}x$scale" "scale $scale: key $row,$col pressed and answered"
click_stage "$button_x" "$exit_y"
await_exit
exited_cleanly "Exit"

[ "$failures" = 0 ] || exit 1
echo "e2e kwin $scale: all checks passed"
