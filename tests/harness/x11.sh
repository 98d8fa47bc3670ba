# Sourced by the scripts that drive the real game on X11: one private Xvfb with openbox (its
# close box), the game's window found by its exact title, pictures of that window only, real
# pointer clicks, and cleanup of all of it at exit. See common.sh for the waiting parts.

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

screen_w=1280 screen_h=1024

# start_display [WxH] [WM]: Xvfb on a display of its own choosing, then a window manager,
# openbox unless WM is matchbox (a kiosk's, which gives every window the whole screen); both
# ready.
start_display() {
    local wm=${2:-openbox}
    need Xvfb "$([ "$wm" = matchbox ] && echo matchbox-window-manager || echo openbox)" \
        xdotool wmctrl xprop xwininfo import compare
    [ -z "${1:-}" ] || IFS=x read -r screen_w screen_h <<<"$1"
    # -displayfd names the display once the server takes clients, the one sign of readiness.
    # -noreset: the server otherwise resets as its last client leaves, refusing one that
    # connects meanwhile.
    Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    local xvfb=$!
    track "$xvfb"
    named_or_dead() { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; }
    wait_for "$server_ms" named_or_dead || true
    [ -s "$work/display" ] || {
        echo "FAIL: Xvfb did not start:"
        cat "$work/xvfb.log"
        exit 1
    }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    if [ "$wm" = matchbox ]; then
        matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
        track $!
        # It names itself on the root window once it manages windows.
        managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
        wait_for "$server_ms" managing || {
            echo "FAIL: matchbox did not start on $DISPLAY:"
            cat "$work/wm.log"
            exit 1
        }
        return
    fi
    # openbox runs its startup command once it manages windows; it names itself on the root
    # window earlier, and a window mapped in between was seen never to be managed.
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
    track $!
    wait_for "$server_ms" test -e "$work/wm-ready" || {
        echo "FAIL: openbox did not start on $DISPLAY:"
        cat "$work/openbox.log"
        exit 1
    }
}

# set_dpi DPI: the desktop's Xft.dpi in the X resources, as a desktop's settings daemon
# writes it, for the clients that start after.
set_dpi() {
    xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1
"
}

# find_window: sets wid to the game's viewable window; 1 while there is none.
find_window() {
    wid=$(xdotool search --onlyvisible --name '^MIRTOK Calculator$' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ]
}

grab() {
    import -window "$wid" "$1" 2>/dev/null
}

# window_size: "W H" of the window's client area in pixels.
window_size() {
    xwininfo -id "$wid" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}

# click X Y [BUTTON]: a real pointer click at window pixels. No --sync: it waits for a motion
# that never comes when the pointer is there already, and the server takes one client's
# motion and button in order anyway.
click() {
    xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"
}

# click_stage X Y [BUTTON]: a click at a point of the stage, drawn at stage_scale pixels a point.
stage_scale=1
click_stage() {
    click "$(awk -v v="$1" -v s="$stage_scale" 'BEGIN { printf "%d", v * s }')" \
        "$(awk -v v="$2" -v s="$stage_scale" 'BEGIN { printf "%d", v * s }')" "${3:-1}"
}

focus() {
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
}

# press_keys KEYSYM...: to the focused window.
press_keys() {
    xdotool key --clearmodifiers "$@"
}

close_request() {
    wmctrl -i -c "$wid"
}
