#!/usr/bin/env bash
# End-to-end checks of the real game window on weston 10, inside the harness's Xvfb.
# Usage: weston_test.sh GROUP GAME SHOT [ARTIFACT_DIR]
#   GROUP: frame-1 | frame-2 (native at that output scale, on weston's X11 backend, which has
#   a seat: the frame libdecor draws shows, damaged whole whenever it is drawn larger, and the
#   stage is mirtok-shot's) | seatless (headless weston, which has no seat: X11 where there is one,
#   else one clear line)
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
group=$1
game=$2
shot=$3
artifacts=${4:-}
here=$(dirname "$0")
. "$here/../harness/x11.sh"
. "$here/../harness/stage.sh"

weston_socket=mirtok-weston

# start_weston BACKEND [OPTION...]: weston on a runtime directory of its own, taking clients.
start_weston() {
    need weston weston-debug weston-screenshooter
    local backend=$1
    shift
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    # A plain background to tell the window's frame from, and no panel above it. No fade in
    # at start: it repaints the whole output for its while, over what a window left undamaged.
    cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff00ff00
panel-position=none
startup-animation=none
EOF
    weston --backend="$backend" --socket="$weston_socket" --config="$work/weston.ini" \
        --debug "$@" >"$work/weston.log" 2>&1 &
    local weston=$!
    track "$weston"
    # Its debug interface answers once it takes clients.
    answers_or_dead() {
        WAYLAND_DISPLAY=$weston_socket weston-debug -l >/dev/null 2>&1 || ! kill -0 "$weston" 2>/dev/null
    }
    wait_for "$server_ms" answers_or_dead || true
    WAYLAND_DISPLAY=$weston_socket weston-debug -l >/dev/null 2>&1 || {
        echo "FAIL: weston did not start:"
        tail -n 30 "$work/weston.log"
        exit 1
    }
}

# The game's window on weston: its content's corner in points, from weston's scene graph.
find_weston_window() {
    local at
    at=$(WAYLAND_DISPLAY=$weston_socket timeout 5 weston-debug scene-graph 2>/dev/null |
        grep -A1 "top-level window 'MIRTOK Calculator'" |
        sed -n 's/.*position: (\(-\?[0-9]*\), \(-\?[0-9]*\)).*/\1 \2/p' | head -n 1)
    [ -n "$at" ] && read -r win_x win_y <<<"$at"
}

# What weston's renderer drew of its output, in pixels: its own screenshot, since its window
# on Xvfb was seen to miss some of the damage at scale 2.
grab_output() {
    local shots=$work/shots picture
    mkdir -p "$shots"
    (cd "$shots" && WAYLAND_DISPLAY=$weston_socket weston-screenshooter >/dev/null 2>&1) || return 1
    picture=$(ls "$shots"/*.png 2>/dev/null | head -n 1)
    [ -n "$picture" ] && mv "$picture" "$1"
}

# region_background_share PICTURE WxH+X+Y: the share (0 to 1) of the region's pixels that
# show weston's background.
region_background_share() {
    convert "$1" -crop "$2" +repage -fill black +opaque '#00ff00' -fill white -opaque '#00ff00' \
        -format '%[fx:mean]' info: 2>/dev/null || echo 1
}

frame_group() {
    local scale=$1
    start_display
    local output_w=$((800 * scale)) output_h=$((600 * scale))
    start_weston x11-backend.so --use-pixman --width="$output_w" --height="$output_h" --scale="$scale"
    output_xid=
    output_window() { output_xid=$(xdotool search --classname '^weston-1$' 2>/dev/null | head -n 1) && [ -n "$output_xid" ]; }
    # weston draws the pointer into its output: kept in a corner, off the window.
    rest_pointer() {
        local size
        size=$(xwininfo -id "$output_xid" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w - 1, h - 1 }')
        xdotool mousemove --window "$output_xid" $size
    }
    wait_for "$server_ms" output_window || {
        echo "FAIL: weston's window is not on $DISPLAY:"
        tail -n 30 "$work/weston.log"
        exit 1
    }
    rest_pointer
    expected "opening5-x$scale" --seed 5 --scale "$scale"
    # Its protocol log (stderr's lines that begin with a time in brackets) says what the frame's
    # parts committed, which the compositor repaints only as far as their damage reaches.
    local protocol=$work/protocol.log
    env -u DISPLAY WAYLAND_DISPLAY=$weston_socket SDL_VIDEODRIVER=wayland MIRTOK_SEED=5 \
        WAYLAND_DEBUG=1 "$game" >"$work/game.out" 2>"$protocol" &
    game_pid=$!
    track "$game_pid"
    game_stderr() { grep -Ev '^\[ *[0-9]+\.[0-9]+\] ' "$protocol" >"$work/game.err" || true; }
    window_or_death() { find_weston_window || ! alive; }
    wait_for "$window_ms" window_or_death && alive || {
        fail "no window on weston"
        game_stderr
        sed 's/^/  stderr: /' "$work/game.err"
        return
    }
    # The stage as mirtok-shot draws it, and libdecor's title bar above it: a frame drawn at
    # the compositor's configure shows only with the window's next commit. The frame is drawn
    # at scale 1 until its parts enter the output, then again at the output's scale.
    local stage_w=$((460 * scale)) stage_h=$((370 * scale)) px py
    local bar_h=$((20 * scale))
    local out=$work/output.png stage=$work/window.png share=1
    frame_at_scale() {
        awk -f "$here/frame_commits.awk" "$protocol" |
            awk -v s="$scale" '$1 == "shown" { n++; if ($3 != s) other = 1 } END { exit !(n && !other) }'
    }
    # Stage and frame may come in either order, and the window be placed again meanwhile:
    # all are awaited together.
    framed() {
        frame_at_scale && find_weston_window || return 1
        px=$((win_x * scale)) py=$((win_y * scale))
        grab_output "$out" &&
            convert "$out" -crop "${stage_w}x$stage_h+$px+$py" +repage "$stage" &&
            matches "$stage" "$work/opening5-x$scale.png" || return 1
        share=$(region_background_share "$out" "${stage_w}x$bar_h+$px+$((py - bar_h))")
        awk -v s="$share" 'BEGIN { exit !(s < 0.05) }'
    }
    if ! wait_for "$picture_ms" framed; then
        frame_at_scale || fail "scale $scale: the frame was not shown at the output's scale"
        fail "scale $scale: stage differs from mirtok-shot in $(differing "$stage" "$work/opening5-x$scale.png") pixels, or no title bar ($share of the strip above it is background)"
        keep "$out" "$work/opening5-x$scale.png"
    fi
    # SDL takes a SIGTERM as a quit request, as the close box.
    kill -TERM "$game_pid"
    await_exit
    game_stderr
    exited_cleanly "quit request"
    local undamaged
    undamaged=$(awk -f "$here/frame_commits.awk" "$protocol" | grep '^undamaged') &&
        fail "scale $scale: a part of the frame was shown anew, larger, without damage over all of it (wl_surface, buffer, damage):"$'\n'"$(sed 's/^undamaged /  /' <<<"$undamaged")"
    return 0
}

# run_seatless WHAT EXPECT VAR=VALUE...: the game on headless weston with that environment;
# EXPECT x11 (its window on Xvfb, closed by the close box) or refusal (exit 1 at once). Either
# way one line on stderr says why.
run_seatless() {
    local what=$1 expect=$2
    shift 2
    if [ "$expect" = x11 ]; then
        launch WAYLAND_DISPLAY=$weston_socket "$@" || return
        close_game
    else
        env -u DISPLAY WAYLAND_DISPLAY=$weston_socket "$@" "$game" >"$work/game.out" 2>"$work/game.err" &
        game_pid=$!
        track "$game_pid"
        await_exit
        [ "$rc" = 1 ] || fail "$what: exit code $rc, not 1"
    fi
    local lines
    lines=$(wc -l <"$work/game.err")
    [ "$lines" = 1 ] && grep -q "no seat" "$work/game.err" ||
        fail "$what: stderr is not one line about the missing seat:"$'\n'"$(sed 's/^/  stderr: /' "$work/game.err")"
}

seatless_group() {
    start_display
    start_weston headless-backend.so
    run_seatless "Xwayland's choice, with X11" x11
    run_seatless "the player's Wayland, with X11" x11 SDL_VIDEODRIVER=wayland
    run_seatless "no X11" refusal
    run_seatless "the player's Wayland, no X11" refusal SDL_VIDEODRIVER=wayland
}

case "$group" in
    frame-1 | frame-2) frame_group "${group#frame-}" ;;
    seatless) seatless_group ;;
    *)
        echo "unknown group $group"
        exit 2
        ;;
esac

[ "$failures" = 0 ] || exit 1
echo "e2e weston $group: all checks passed"
