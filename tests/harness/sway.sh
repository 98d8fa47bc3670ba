# Sourced by the scripts that drive the real game on Wayland: one private headless sway (and
# its Xwayland), a virtual pointer and keyboard from wl-input, the game's window found in
# sway's tree by its exact title, pictures of that window only through grim, and cleanup of
# all of it at exit. See common.sh for the waiting parts.
#
# The caller sets `wl_input` to the path of wl-input. Positions and sizes are in points, the
# compositor's layout coordinates; pictures are in pixels, at the output's scale.

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

output_w=1280 output_h=1024 output_scale=1
xwayland_display=

# start_display [SCALE]: sway on a headless output of output_w x output_h pixels at SCALE,
# ready for clients, and wl-input's devices on its seat.
start_display() {
    need sway swaymsg grim jq compare
    output_scale=${1:-1}
    local runtime=$work/runtime
    mkdir -m 0700 "$runtime"
    unprivileged "$runtime"
    # The pixman renderer draws the cursor into the very pixels grim takes: it is hidden once
    # the pointer has rested 100 ms (moving it off the window instead was seen to leave
    # Xwayland's next window deaf to clicks).
    cat >"$work/sway.conf" <<EOF
output HEADLESS-1 mode ${output_w}x$output_h scale $output_scale
seat seat0 hide_cursor 100
xwayland enable
exec sh -c 'echo "\$WAYLAND_DISPLAY \$DISPLAY" >"\$XDG_RUNTIME_DIR/ready.new" && mv "\$XDG_RUNTIME_DIR/ready.new" "\$XDG_RUNTIME_DIR/ready"'
EOF
    chmod 0644 "$work/sway.conf"
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        ${as_user[@]+"${as_user[@]}"} sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    local sway=$!
    track "$sway"
    # Its exec runs once it takes clients: the one sign of readiness.
    await_ready sway "$sway" "$runtime/ready" "$work/sway.log"
    read -r WAYLAND_DISPLAY xwayland_display <"$runtime/ready"
    XDG_RUNTIME_DIR=$runtime
    SWAYSOCK=$(echo "$runtime"/sway-ipc.*.sock)
    export WAYLAND_DISPLAY XDG_RUNTIME_DIR SWAYSOCK

    read -r layout_w layout_h < <(swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width) \(.height)"')
    start_input_tool wl-input "$wl_input" "$layout_w" "$layout_h"
}

# find_window: sets wid (sway's container id) and `window` (its JSON) to the game's viewable
# window; 1 while there is none.
find_window() {
    window=$(swaymsg -t get_tree 2>/dev/null |
        jq -c 'first(.. | objects | select(.name? == "MIRTOK Calculator" and .pid? != null and .visible == true))' \
            2>/dev/null) || true
    wid=$(jq -r '.id // empty' <<<"$window" 2>/dev/null) || true
    [ -n "$wid" ]
}

# window_field FILTER: a jq filter on the window's node as sway has it now.
window_field() {
    swaymsg -t get_tree | jq -r "first(.. | objects | select(.id? == $wid)) | $1"
}

# window_size: "W H" of the window's content in points.
window_size() {
    window_field '"\(.window_rect.width) \(.window_rect.height)"'
}

grab() {
    local at
    at=$(window_field '"\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"') &&
        grim -g "$at" "$1" 2>/dev/null
}

# click_stage X Y [BUTTON]: a click of the virtual pointer at a point of the window's content.
click_stage() {
    local x y
    read -r x y < <(window_field '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"')
    local button=left
    [ "${3:-1}" = 3 ] && button=right
    input "click $((x + $1)) $((y + $2)) $button"
}

focus() {
    swaymsg "[con_id=$wid] focus" >/dev/null
}

# press_keys KEY...: to the focused window, through the virtual keyboard (shift+Tab, Escape).
press_keys() {
    local k
    for k in "$@"; do
        input "key $k"
    done
}

close_request() {
    swaymsg "[con_id=$wid] kill" >/dev/null
}
