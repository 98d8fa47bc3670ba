# Sourced by the scripts that drive the real game on KWin: one private KWin on its virtual
# output, a session bus of its own (KWin's D-Bus is how it is asked where the window is and
# for its picture), the game's window found by its exact title, pictures of what the output
# shows of that window only through kwin-shot, clicks of KWin's fake pointer through
# kwin-input, and cleanup of all of it at exit. See common.sh for the waiting parts.
#
# The caller sets `kwin_shot` and `kwin_input` to the paths of kwin-shot and kwin-input.
# Positions and sizes are in points; pictures are in pixels, at the output's scale.

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# KWin centres a new window: on this output the game's 460 x 370 points start at (408, 324),
# multiples of 4, so at 1.25, 1.5 and 1.75 its corner falls on a whole pixel. Where it falls
# between pixels KWin filters the whole window (at 1.25 from (410, 327), 47 083 pixels off).
output_w=1276 output_h=1018 output_scale=1
kwin_socket=mirtok-kwin

# The bus: no service directories, so nothing KWin asks for is started behind our back.
start_bus() {
    need dbus-daemon gdbus
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus.address" \
        >"$work/bus.log" 2>&1 &
    local bus=$!
    track "$bus"
    await_ready dbus-daemon "$bus" "$work/bus" "$work/bus.log"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
}

# kwin_binary: the path of a kwin_wayland that runs here. Debian's carries a file capability
# (cap_sys_resource) that a container's bounding set may lack, and then the kernel refuses to
# run it at all; a copy has none, and KWin goes without it. The copy keeps its name, which
# KWin's own Qt platform plugin checks.
kwin_binary() {
    local kwin
    kwin=$(command -v kwin_wayland)
    if ! "$kwin" --version >/dev/null 2>&1; then
        mkdir -p "$work/kwin"
        cp "$kwin" "$work/kwin/kwin_wayland"
        kwin=$work/kwin/kwin_wayland
    fi
    echo "$kwin"
}

# start_display [SCALE]: KWin on a virtual output of output_w x output_h points at SCALE,
# ready for clients. KWin runs as root, unlike sway. It frames the window itself, with Breeze
# where that is installed (kwin-style-breeze, which install-deps leaves out); without it, the
# frame is empty and the window's place is its content's.
start_display() {
    need kwin_wayland compare
    output_scale=${1:-1}
    start_bus
    local runtime=$work/runtime
    mkdir -m 0700 "$runtime"
    # The program KWin starts once it takes clients: the one sign of readiness.
    cat >"$work/ready.sh" <<'EOF'
#!/bin/sh
echo "$WAYLAND_DISPLAY" >"$XDG_RUNTIME_DIR/ready.new" && mv "$XDG_RUNTIME_DIR/ready.new" "$XDG_RUNTIME_DIR/ready"
EOF
    chmod 0755 "$work/ready.sh"
    local kwin version
    kwin=$(kwin_binary)
    # The window is found and grabbed through KWin 5's D-Bus services; KWin 6 does not answer
    # the search the same way yet.
    version=$("$kwin" --version 2>/dev/null | awk '{ print $NF }')
    case $version in 5.*) ;; *)
        echo "SKIP: KWin ${version:-of no version}: the harness drives KWin 5 only"
        exit 77
        ;;
    esac
    # The checks that keep other programs from KWin's pictures are off: the test's own.
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" \
        KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        "$kwin" --virtual --width "$output_w" --height "$output_h" --scale "$output_scale" \
        --socket "$kwin_socket" --no-lockscreen --no-global-shortcuts --no-kactivities \
        "$work/ready.sh" >"$work/kwin.log" 2>&1 &
    local pid=$!
    track "$pid"
    await_ready kwin_wayland "$pid" "$runtime/ready" "$work/kwin.log"
    read -r WAYLAND_DISPLAY <"$runtime/ready"
    XDG_RUNTIME_DIR=$runtime
    export WAYLAND_DISPLAY XDG_RUNTIME_DIR

    start_input_tool kwin-input "$kwin_input"
}

# find_window: sets wid (KWin's uuid of the window) and `window` (its D-Bus description) to
# the game's window; 1 while there is none.
find_window() {
    wid=$(gdbus call -e -d org.kde.KWin -o /WindowsRunner -m org.kde.krunner1.Match \
        'MIRTOK Calculator' 2>/dev/null |
        grep -oE "\('0_(\{[0-9a-f-]{36}\})', 'MIRTOK Calculator'" | grep -oE '\{[0-9a-f-]{36}\}' |
        head -n 1) || true
    [ -n "$wid" ] || return 1
    window=$(gdbus call -e -d org.kde.KWin -o /KWin -m org.kde.KWin.getWindowInfo "$wid" 2>/dev/null) || true
    [ -n "$window" ]
}

# window_field KEY: one value of the window's description as KWin has it now ('x', 'width',
# 'desktopFile'...), quotes and KWin's decimals left off.
window_field() {
    gdbus call -e -d org.kde.KWin -o /KWin -m org.kde.KWin.getWindowInfo "$wid" |
        grep -oE "'$1': <[^>]*>" | sed -E "s/^'$1': <'?//; s/'?>\$//; s/^([0-9]+)\.0\$/\1/"
}

# window_size: "W H" of the window's content in points.
window_size() {
    echo "$(window_field width) $(window_field height)"
}

# grab PNG: what the output shows of the window's content, in pixels.
grab() {
    local x y w h
    x=$(window_field x) y=$(window_field y) w=$(window_field width) h=$(window_field height) &&
        "$kwin_shot" "$x" "$y" "$w" "$h" "$1" 2>/dev/null
}

# click_stage X Y: a left click of the fake pointer at a point of the window's content.
click_stage() {
    input "click $(($(window_field x) + $1)) $(($(window_field y) + $2))"
}
