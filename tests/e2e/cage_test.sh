#!/usr/bin/env bash
# End-to-end checks of the real game window natively on cage 0.1.4, a kiosk compositor that
# maximizes every window to its whole output. cage runs on its X11 backend inside the
# harness's Xvfb: it offers no virtual pointer, so clicks come through Xvfb, into cage's window
# that covers Xvfb's screen; pictures are of cage's output, taken with grim.
# Usage: cage_test.sh GROUP GAME SHOT [ARTIFACT_DIR]
#   GROUP: kiosk (the stage centred on white at its own size, clicks reaching what they land on)
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
group=$1
game=$2
shot=$3
artifacts=${4:-}
here=$(dirname "$0")
. "$here/../harness/x11.sh"
. "$here/../harness/stage.sh"

# start_cage: cage on Xvfb's whole screen, taking clients; blank.png its empty output.
start_cage() {
    need cage grim
    # matchbox gives cage's window the whole screen, whose size is cage's own (1024 x 768).
    start_display 1024x768 matchbox
    local runtime=$work/runtime
    mkdir -m 0700 "$runtime"
    unprivileged "$runtime"
    # cage runs one client and ends with it: this one holds it open, and names cage's socket
    # once cage takes clients.
    cat >"$work/holder" <<'EOF'
#!/bin/sh
echo "$$ $WAYLAND_DISPLAY" >"$XDG_RUNTIME_DIR/ready.new" && mv "$XDG_RUNTIME_DIR/ready.new" "$XDG_RUNTIME_DIR/ready"
exec sleep infinity
EOF
    chmod 0755 "$work/holder"
    env -u WAYLAND_DISPLAY HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=x11 \
        WLR_RENDERER=pixman ${as_user[@]+"${as_user[@]}"} cage -- "$work/holder" \
        >"$work/cage.log" 2>&1 &
    local cage=$!
    track "$cage"
    await_ready cage "$cage" "$runtime/ready" "$work/cage.log"
    local holder
    read -r holder WAYLAND_DISPLAY <"$runtime/ready"
    track "$holder"
    XDG_RUNTIME_DIR=$runtime
    export WAYLAND_DISPLAY XDG_RUNTIME_DIR
    grab "$work/blank.png" || {
        echo "FAIL: grim takes no picture of cage's output"
        exit 1
    }
}

# What cage shows: its whole output.
grab() {
    grim "$1" 2>/dev/null
}

# find_window: the game shows something on cage's output; 1 while it is blank.
find_window() {
    grab "$work/now.png" && ! matches "$work/now.png" "$work/blank.png" && wid=output
}

# click_output X Y: a real pointer click at a point of cage's output.
click_output() {
    xdotool mousemove "$1" "$2" click 1
}

kiosk_group() {
    start_cage
    local seed row col
    read -r seed row col <<<"${play_cases[0]}"
    expect_answer "$seed" "$row" "$col"
    framed "opening$seed-x1"
    framed "answered$seed-$row${col}x1"
    # The game sees cage alone, not the Xvfb under it.
    launch_game MIRTOK_SEED="$seed" SDL_VIDEODRIVER=wayland DISPLAY= || exit 1
    await_picture "kiosk-opening$seed-x1" "the stage centred on cage's screen"
    click_output $((stage_x + key_x[col])) $((stage_y + key_y[row]))
    await_picture "kiosk-answered$seed-$row${col}x1" "key $row,$col pressed on the centred stage"
    click_output $((stage_x + button_x)) $((stage_y + exit_y))
    await_exit
    exited_cleanly "Exit on the centred stage"
}

case "$group" in
    kiosk) kiosk_group ;;
    *)
        echo "unknown group $group"
        exit 2
        ;;
esac

[ "$failures" = 0 ] || exit 1
echo "e2e cage $group: all checks passed"
