#!/usr/bin/env bash
# End-to-end checks of the real game window on a private headless sway: natively at an output
# scale, or through sway's Xwayland.
# Usage: wayland_test.sh GROUP GAME SHOT WL_INPUT DESKTOP_FILE [ARTIFACT_DIR]
#   GROUP: native-1 | native-2 | xwayland | session-1 | session-2 | move | fractional | frames
#   (session-S: what the menu starts, both displays there and no driver asked for: Xwayland's
#   picture at 1x, the native, crisp one at 2x, where Xwayland's would be scaled up;
#   move: the native window moved to a second output of scale 2 and back, its texture made
#   again at each move; fractional: the native window on an output of scale 1.5, drawn at 1.5
#   where sway offers wp_fractional_scale_v1, from sway 1.8 on, else skipped; frames: the
#   native window's pictures through a game's answer, each sent only once the one before was
#   shown, and damaged only where it changed)
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
group=$1
game=$2
shot=$3
wl_input=$4
desktop_file=$5
artifacts=${6:-}
here=$(dirname "$0")
. "$here/../harness/sway.sh"
. "$here/../harness/stage.sh"

# The window as the compositor has it: floating (its size is fixed), 460 x 370 points, and
# named so that the compositor finds the desktop file, and so the icon.
placed() {
    [ "$(window_field .shell)" = "$shell" ] || fail "$1: shell $(window_field .shell), not $shell"
    [ "$(window_field .type)" = floating_con ] || fail "$1: not floating but $(window_field .type)"
    local size
    size=$(window_size)
    [ "$size" = "460 370" ] || fail "$1: ${size/ /x} points, not 460x370"
    local id
    if [ "$(window_field .shell)" = xwayland ]; then
        id=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
        [ "$(window_field .window_properties.class)" = "$id" ] ||
            fail "$1: class $(window_field .window_properties.class), not $id"
    else
        id=$(basename "$desktop_file" .desktop)
        [ "$(window_field .app_id)" = "$id" ] || fail "$1: app id $(window_field .app_id), not $id"
    fi
}

# run_group VAR=VALUE...: the whole group at the output's scale, the game started with that
# environment.
run_group() {
    local scale=$output_scale
    local seed row col
    for c in "${play_cases[@]}"; do
        read -r seed row col <<<"$c"
        expect_answer "$seed" "$row" "$col" "$scale"
        launch_game MIRTOK_SEED="$seed" "$@" || exit 1
        placed "seed $seed"
        await_picture "opening$seed-x$scale" "seed $seed: opening"
        click_stage "${key_x[col]}" "${key_y[row]}"
        await_picture "answered$seed-$row${col}x$scale" "seed $seed: key $row,$col pressed and answered"
        close_game
    done

    # Right presses and Tab reach nothing; Level and Exit do, and Exit ends with 0.
    expected opening9 --seed 9 --scale "$scale"
    expected level9 --seed 9 --scale "$scale" --button level
    launch_game MIRTOK_SEED=9 "$@" || exit 1
    await_picture opening9 "opening"
    focus
    click_stage "${key_x[0]}" "${key_y[0]}" 3
    click_stage "$button_x" "$level_y" 3
    press_keys Tab shift+Tab ctrl+Tab
    # Awaited rather than taken at once, for the cursor to hide: had a press reached the
    # stage, the opening would never show again.
    await_picture opening9 "right presses and Tab"
    click_stage "$button_x" "$level_y"
    await_picture level9 "left click on Level after right clicks"
    click_stage "$button_x" "$exit_y"
    await_exit
    exited_cleanly "Exit"
}

# The native window, moved to an output of scale 2 and back: each picture at the scale of
# the output it is on, and clicks aimed by the layout that the new output made.
move_group() {
    start_display 1
    swaymsg create_output >/dev/null || fail "sway cannot make a second output"
    local first second
    first=$(swaymsg -t get_outputs | jq -r '.[0].name')
    second=$(swaymsg -t get_outputs | jq -r '.[-1].name')
    # Placed side by side from the layout's origin, where wl-input reckons from.
    swaymsg output "$first" position 0 0 >/dev/null
    swaymsg output "$second" mode "${output_w}x$output_h" scale 2 position "$output_w" 0 >/dev/null
    local w h
    read -r w h < <(swaymsg -t get_outputs | jq -r '[.[].rect] | "\(map(.x + .width) | max) \(map(.y + .height) | max)"')
    [ "$(swaymsg -t get_outputs | jq -r '[.[].rect.x] | min')" = 0 ] || fail "the layout does not start at 0"
    input "layout $w $h"
    local seed row col
    read -r seed row col <<<"${play_cases[0]}"
    expect_answer "$seed" "$row" "$col" 1
    expect_answer "$seed" "$row" "$col" 2
    launch_game MIRTOK_SEED="$seed" SDL_VIDEODRIVER=wayland || exit 1
    await_picture "opening$seed-x1" "opening, on the first output"
    swaymsg "[con_id=$wid] move container to output $second" >/dev/null
    await_picture "opening$seed-x2" "opening, moved to the output of scale 2"
    click_stage "${key_x[col]}" "${key_y[row]}"
    await_picture "answered$seed-$row${col}x2" "key $row,$col pressed on the output of scale 2"
    swaymsg "[con_id=$wid] move container to output $first" >/dev/null
    await_picture "answered$seed-$row${col}x1" "moved back to the first output"
    close_game
}

# The native window on an output of scale 1.5: its picture drawn at 1.5 itself (690 x 555
# pixels, shown on 460 x 370 points through wp_viewporter), not at 2 and shrunk. Its
# pixels are not compared: sway's pixman renderer filters a fractional output's every window,
# whatever its buffer.
fractional_group() {
    start_display 1.5
    local log=$work/game.err
    launch_game MIRTOK_SEED=5 SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=1 || exit 1
    if ! grep -q '"wp_fractional_scale_manager_v1"' "$log"; then
        close_game
        echo "SKIP: $(sway --version) offers no wp_fractional_scale_v1"
        exit 77
    fi
    placed "scale 1.5"
    # The last picture's buffer and where it is shown, in the protocol log.
    at_fraction() {
        local buffer shown
        buffer=$(grep -E 'wl_shm_pool[@#][0-9]+\.create_buffer\(' "$log" | tail -n 1 |
            sed -E 's/.*create_buffer\([^,]*, [0-9]+, ([0-9]+), ([0-9]+),.*/\1x\2/')
        shown=$(grep -E 'wp_viewport[@#][0-9]+\.set_destination\(' "$log" | tail -n 1 |
            sed -E 's/.*set_destination\(([0-9]+), ([0-9]+)\).*/\1x\2/')
        [ "$buffer" = 690x555 ] && [ "$shown" = 460x370 ]
    }
    wait_for "$picture_ms" at_fraction ||
        fail "scale 1.5: not drawn at 690x555 on 460x370 points: $(grep -E 'create_buffer|set_destination|preferred_scale' "$log" | tail -n 4)"
    close_game
}

# The native window through the computer's answer (a pause, the ring's animation, the keys
# turning pink), in its protocol log: no picture goes out before the compositor has shown the
# one before (its frame callback), and those of a change within the stage damage only that.
frames_group() {
    start_display 2
    local seed row col
    read -r seed row col <<<"${play_cases[0]}"
    expect_answer "$seed" "$row" "$col" 2
    launch_game MIRTOK_SEED="$seed" SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=1 || exit 1
    await_picture "opening$seed-x2" "opening"
    click_stage "${key_x[col]}" "${key_y[row]}"
    await_picture "answered$seed-$row${col}x2" "key $row,$col pressed and answered"
    close_game
    local commits early pictures partial
    commits=$(awk -f "$here/window_commits.awk" "$work/game.err")
    early=$(grep '^early' <<<"$commits" | head -n 3)
    [ -z "$early" ] ||
        fail "pictures sent before the compositor showed the one before:"$'\n'"$(sed 's/^early /  /' <<<"$early")"
    read -r _ pictures _ partial < <(grep '^pictures' <<<"$commits")
    # The opening is whole; the answer brings a few pictures more, each of a part of the stage.
    [ "$pictures" -ge 3 ] || fail "only $pictures pictures through a press and its answer"
    [ "$partial" -ge $((pictures - 2)) ] ||
        fail "of $pictures pictures only $partial damaged less than the whole window"
}

# sway starts its Xwayland on the first X client.
case "$group" in
    native-1 | native-2)
        start_display "${group#native-}"
        shell=xdg_shell
        run_group SDL_VIDEODRIVER=wayland
        ;;
    xwayland)
        start_display 1
        shell=xwayland
        run_group SDL_VIDEODRIVER=x11 DISPLAY="$xwayland_display"
        ;;
    session-1 | session-2)
        start_display "${group#session-}"
        shell=$([ "$output_scale" = 1 ] && echo xwayland || echo xdg_shell)
        run_group DISPLAY="$xwayland_display"
        ;;
    move)
        shell=xdg_shell
        move_group
        ;;
    fractional)
        shell=xdg_shell
        fractional_group
        ;;
    frames)
        shell=xdg_shell
        frames_group
        ;;
    *)
        echo "unknown group $group"
        exit 2
        ;;
esac

[ "$failures" = 0 ] || exit 1
echo "e2e $group: all checks passed"
