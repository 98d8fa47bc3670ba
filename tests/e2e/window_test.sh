#!/usr/bin/env bash
# End-to-end checks of the real game window on a private Xvfb with openbox.
# Usage: window_test.sh GROUP GAME SHOT [ARTIFACT_DIR]
#   GROUP: window | play | filter | settings | scale | cli
# Exits 0 when every check passed, 1 on a failure, 77 when Xvfb is missing.
set -u
group=$1
game=$2
shot=$3
artifacts=${4:-}

failures=0
fail() {
    echo "FAIL [$group] $*"
    failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-e2e.XXXXXX")
xvfb_pid= wm_pid= game_pid=
cleanup() {
    # Only what this script started, by its own pids.
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Nothing of the caller's desktop may leak in: no Wayland, no audio device, settings of our own.
unset WAYLAND_DISPLAY DISPLAY GDK_SCALE MIRTOK_SEED
export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
store=$XDG_CONFIG_HOME/mirtok-calculator/mirtok.store

# Pixels allowed to differ between the window and the headless render.
tolerance=4
screen_w=1280 screen_h=1024

start_display() {
    command -v Xvfb >/dev/null || {
        echo "SKIP: Xvfb is not installed"
        exit 77
    }
    local number=$work/display
    Xvfb -displayfd 3 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp -noreset \
        3>"$number" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.02
    done
    [ -s "$number" ] || {
        echo "Xvfb did not start:"
        cat "$work/xvfb.log"
        exit 1
    }
    export DISPLAY=:$(head -n 1 "$number")
    # Its startup command runs once it manages windows: it names itself on the root window
    # earlier, and a window mapped in between was seen never to be managed.
    openbox --sm-disable ${E2E_DEBUG:+--debug} --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 250); do
        [ -e "$work/wm-ready" ] && return 0
        sleep 0.02
    done
    echo "openbox did not start:"
    cat "$work/openbox.log"
    exit 1
}

# start_game [VAR=value ...]: starts the game and sets game_pid and wid once its window is viewable.
start_game() {
    env "$@" "$game" >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    wid=
    for _ in $(seq 500); do
        wid=$(xdotool search --onlyvisible --pid "$game_pid" --name '^MIRTOK Calculator$' 2>/dev/null | head -n 1)
        [ -n "$wid" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.02
    done
    fail "no viewable window \"MIRTOK Calculator\" from $* $game"
    sed 's/^/  stderr: /' "$work/game.err"
    xwininfo -root -children | grep -i mirtok
    [ -n "${E2E_DEBUG:-}" ] && { cat "$work/openbox.log"; gdb -p "$game_pid" -batch -ex bt 2>/dev/null | grep '^#'; }
    exit 1
}

# await_exit SECONDS: waits for the game to end and sets rc; rc=timeout if it does not.
await_exit() {
    local tries=$(($1 * 50))
    for _ in $(seq "$tries"); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.02
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        rc=timeout
        kill "$game_pid"
    else
        wait "$game_pid"
        rc=$?
    fi
    game_pid=
}

stop_game() {
    wmctrl -i -c "$wid"
    await_exit 5
}

# exited_cleanly WHAT: the game ended with code 0.
exited_cleanly() {
    [ "$rc" = 0 ] && return 0
    fail "$1: exit code $rc"
    sed 's/^/  stderr: /' "$work/game.err"
}

# expect NAME SHOT-ARGS...: the headless render of a state, made once per name.
expect() {
    local name=$1
    shift
    [ -f "$work/$name.png" ] || "$shot" "$@" "$work/$name.png" || fail "mirtok-shot $* failed"
    echo "$work/$name.png"
}

difference() {
    compare -metric AE "$1" "$2" null: 2>&1
}

# await_picture EXPECTED SECONDS WHAT: polls the window until it shows EXPECTED.
await_picture() {
    local expected=$1 seconds=$2 what=$3 ae=none
    local deadline=$((SECONDS + seconds))
    local window=$work/window.png
    while :; do
        if import -window "$wid" "$window" 2>/dev/null; then
            ae=$(difference "$window" "$expected")
            [[ $ae =~ ^[0-9]+$ ]] && [ "$ae" -le "$tolerance" ] && return 0
        fi
        [ "$SECONDS" -ge "$deadline" ] && break
        sleep 0.03
    done
    fail "$what: the window differs from $(basename "$expected") by $ae pixels"
    keep "$window" "$expected"
    return 1
}

# shows_now EXPECTED WHAT: the window shows EXPECTED at this moment.
shows_now() {
    local window=$work/window.png
    import -window "$wid" "$window"
    local ae
    ae=$(difference "$window" "$1")
    [[ $ae =~ ^[0-9]+$ ]] && [ "$ae" -le "$tolerance" ] && return 0
    fail "$2: the window differs from $(basename "$1") by $ae pixels"
    keep "$window" "$1"
}

keep() {
    [ -n "$artifacts" ] || return 0
    mkdir -p "$artifacts"
    local n=$failures
    cp "$1" "$artifacts/$n-window.png"
    cp "$2" "$artifacts/$n-expected-$(basename "$2")"
    compare "$1" "$2" "$artifacts/$n-diff.png" 2>/dev/null
    echo "  kept in $artifacts/$n-*.png"
}

# click X Y [BUTTON]: a real pointer click at window coordinates (device pixels). No --sync:
# it waits for a motion that never comes when the pointer is there already, and the server
# takes one client's motion and button in order anyway.
click() {
    xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"
}

focus() {
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
}

# Stage centres.
key_x=(55 125 195) key_y=(135 205 275)
button_x=340 level_y=136 exit_y=282
sound_x=419 sound_y=356

window_group() {
    start_display
    start_game MIRTOK_SEED=5
    local info
    info=$(xwininfo -id "$wid")
    [ "$(xprop -id "$wid" -notype WM_NAME)" = 'WM_NAME = "MIRTOK Calculator"' ] ||
        fail "title: $(xprop -id "$wid" WM_NAME)"
    [ "$(xprop -id "$wid" -notype _NET_WM_NAME)" = '_NET_WM_NAME = "MIRTOK Calculator"' ] ||
        fail "UTF-8 title: $(xprop -id "$wid" _NET_WM_NAME)"

    local w h x y
    w=$(sed -n 's/^ *Width: //p' <<<"$info")
    h=$(sed -n 's/^ *Height: //p' <<<"$info")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    [ "$w x $h" = "460 x 370" ] || fail "client area ${w}x$h, not 460x370"
    local hints
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    grep -q 'minimum size: 460 by 370' <<<"$hints" && grep -q 'maximum size: 460 by 370' <<<"$hints" ||
        fail "size hints do not fix 460x370:"$'\n'"$hints"
    local actions
    actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
    grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" || fail "cannot be minimized: $actions"
    grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "cannot be closed: $actions"
    grep -Eq '_NET_WM_ACTION_(RESIZE|MAXIMIZE)' <<<"$actions" && fail "resizable or maximizable: $actions"

    # SDL centres the client area and the window manager then hangs its frame on that corner,
    # so allow the frame's extents either way.
    local left right top bottom
    IFS=', ' read -r left right top bottom < <(xprop -id "$wid" -notype _NET_FRAME_EXTENTS | sed 's/.*= //')
    local dx=$((2 * x + w - screen_w)) dy=$((2 * y + h - screen_h))
    [ "${dx#-}" -le $((2 * (left > right ? left : right))) ] && [ "${dy#-}" -le $((2 * (top + bottom))) ] ||
        fail "not centred: client at +$x+$y on a ${screen_w}x$screen_h screen (frame $left,$right,$top,$bottom)"

    xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (48 x 48)' ||
        fail "no 48x48 window icon"

    local opening
    opening=$(expect opening5 --seed 5)
    await_picture "$opening" 5 "opening screen of seed 5"

    # Minimized and shown again, it draws the same picture.
    xdotool windowminimize --sync "$wid"
    # openbox sets the state a moment after the unmap that --sync waits for.
    for _ in $(seq 100); do
        xprop -id "$wid" WM_STATE | grep -q 'Iconic' && break
        sleep 0.02
    done
    xprop -id "$wid" WM_STATE | grep -q 'Iconic' || fail "minimizing did not iconify: $(xprop -id "$wid" WM_STATE)"
    xdotool windowactivate --sync "$wid"
    await_picture "$opening" 3 "after minimize and restore"
    stop_game
    exited_cleanly "close request"
}

# seed row column: a click on the key, then the computer's answer, each as the headless game shows them.
play_cases=(
    "5 0 0"
    "11 1 2"
    "23 2 1"
)

play_group() {
    start_display
    local seed row col
    for c in "${play_cases[@]}"; do
        read -r seed row col <<<"$c"
        start_game MIRTOK_SEED="$seed"
        local opening pressed answered
        opening=$(expect "opening$seed" --seed "$seed")
        pressed=$(expect "pressed$seed-$row$col" --seed "$seed" --click "${key_x[col]},${key_y[row]}")
        answered=$(expect "answered$seed-$row$col" --seed "$seed" --press "$row,$col" --frames 30)
        [ "$(difference "$opening" "$pressed")" != 0 ] || fail "seed $seed: the press shows nothing in the headless render"
        await_picture "$opening" 5 "seed $seed: opening"
        click "${key_x[col]}" "${key_y[row]}"
        # The computer answers a second after the press: the press alone shows until then.
        await_picture "$pressed" 1 "seed $seed: key $row,$col pressed"
        await_picture "$answered" 5 "seed $seed: key $row,$col answered"
        stop_game
    done
}

filter_group() {
    start_display
    start_game MIRTOK_SEED=9
    local opening level
    opening=$(expect opening9 --seed 9)
    level=$(expect level9 --seed 9 --button level)
    await_picture "$opening" 5 "opening"
    focus
    click "${key_x[0]}" "${key_y[0]}" 3
    click "$button_x" "$level_y" 3
    xdotool key --clearmodifiers Tab shift+Tab ctrl+Tab ctrl+shift+Tab
    shows_now "$opening" "right presses and Tab"
    # Events arrive in order: once this left click shows, the right ones were dropped, not late.
    click "$button_x" "$level_y" 1
    await_picture "$level" 3 "left click on Level after right clicks"
    stop_game
}

settings_group() {
    start_display
    local first raised raised_sound
    first=$(expect first7 --seed 7)
    raised=$(expect raised7 --seed 7 --button level)
    raised_sound=$(expect raised7s --seed 7 --button level --sound)

    start_game MIRTOK_SEED=7
    await_picture "$first" 5 "first run"
    click "$button_x" "$level_y"
    await_picture "$raised" 3 "Level clicked"
    click "$button_x" "$exit_y"
    await_exit 5
    exited_cleanly "Exit"
    [ -s "$store" ] || fail "Exit stored nothing in $store"
    cp "$store" "$work/store.after-exit" 2>/dev/null

    start_game MIRTOK_SEED=7
    await_picture "$raised" 5 "next run after Level and Exit"
    click "$button_x" "$level_y"
    click "$sound_x" "$sound_y"
    await_picture "$(expect twice7s --seed 7 --button level --button level --sound)" 3 "Level and sound clicked"
    stop_game
    exited_cleanly "close request"

    # The close box keeps the level from before; the sound was stored at its click.
    start_game MIRTOK_SEED=7
    await_picture "$raised_sound" 5 "next run after the close request"
    stop_game
    exited_cleanly "second close request"
}

scale_group() {
    start_display
    start_game MIRTOK_SEED=7 GDK_SCALE=2
    local info hints
    info=$(xwininfo -id "$wid")
    grep -q '^ *Width: 920$' <<<"$info" && grep -q '^ *Height: 740$' <<<"$info" ||
        fail "GDK_SCALE=2: not 920x740:"$'\n'"$info"
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    grep -q 'minimum size: 920 by 740' <<<"$hints" && grep -q 'maximum size: 920 by 740' <<<"$hints" ||
        fail "GDK_SCALE=2: size hints do not fix 920x740:"$'\n'"$hints"
    await_picture "$(expect opening7x2 --seed 7 --scale 2)" 5 "GDK_SCALE=2 opening"
    # Device pixels halve to the key in row 2, column 2.
    click $((2 * key_x[2])) $((2 * key_y[2]))
    await_picture "$(expect pressed7x2 --seed 7 --scale 2 --click "${key_x[2]},${key_y[2]}")" 1 \
        "GDK_SCALE=2 click on key 2,2"
    stop_game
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
        timeout 10 env $envs "$game" >"$work/out" 2>"$work/err"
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
}

case "$group" in
    window | play | filter | settings | scale | cli) "${group}_group" ;;
    *)
        echo "unknown group $group"
        exit 2
        ;;
esac

[ "$failures" = 0 ] || exit 1
echo "e2e $group: all checks passed"
