# Sourced by the scripts that drive the real game: a private Xvfb and openbox, the game started
# in it, its window found by its exact title, pictures of that window only, and cleanup.
# The caller sets `game` and `shot` to the paths of the game and of mirtok-shot.

work=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-faults.XXXXXX")
pids=()
failures=0
game_pid=
wid=
rc=

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    # Undo the permissions a case took away, or rm could not clear its tree when not root.
    chmod -R u+rwx "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# start_display: Xvfb on a display of its own choosing, and openbox for the close box.
# -noreset: the server otherwise resets as the last client leaves (the probe below), and a
# client connecting meanwhile is refused.
start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    pids+=($!)
    local _
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    if ! [ -s "$work/display" ]; then
        cat "$work/xvfb.log"
        echo "FAIL: Xvfb did not start"
        exit 1
    fi
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY
    timeout 10 bash -c 'until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done' || {
        echo "FAIL: Xvfb does not answer on $DISPLAY"
        exit 1
    }
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    if ! timeout 20 bash -c 'until wmctrl -m >/dev/null 2>&1; do sleep 0.05; done'; then
        cat "$work/openbox.log"
        echo "FAIL: openbox did not start on $DISPLAY"
        exit 1
    fi
}

# launch [VAR=VALUE...] [-- PREFIX...]: starts the game with that environment, optionally under
# a command prefix that ends by exec'ing its arguments, and waits for its window.
launch() {
    local env=() prefix=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && prefix=("$@")
    : >"$work/game.err"
    env "${env[@]}" "${prefix[@]}" "$game" >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    pids+=("$game_pid")
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MIRTOK Calculator$' 2>/dev/null | head -n1)
    if [ -z "$wid" ]; then
        fail "no window titled \"MIRTOK Calculator\" appeared"
        sed 's/^/  stderr: /' "$work/game.err"
        return 1
    fi
}

# close_game: the window manager's close, then the exit code in `rc` (124: it did not exit).
close_game() {
    wmctrl -i -c "$wid"
    if timeout 10 tail --pid="$game_pid" -f /dev/null; then
        rc=0
        wait "$game_pid" || rc=$?
    else
        rc=124
        kill -9 "$game_pid" 2>/dev/null
    fi
    [ "$rc" = 0 ] || {
        fail "the game ended with $rc after the close request"
        sed 's/^/  stderr: /' "$work/game.err"
    }
}

alive() {
    kill -0 "$game_pid" 2>/dev/null
}

# click X Y [BUTTON]: a real pointer click at window coordinates.
click() {
    xdotool mousemove --window "$wid" "$1" "$2" click --window "$wid" "${3:-1}"
}

# expected NAME SHOT-ARGS...: mirtok-shot's picture of a state, as $work/NAME.png.
expected() {
    local name=$1
    shift
    [ -f "$work/$name.png" ] || "$shot" "$@" "$work/$name.png" || fail "mirtok-shot $* failed"
}

# await_picture EXPECTED SECONDS WHAT: polls the window until it shows $work/EXPECTED.png in
# every pixel; a loaded machine may take longer than the game's own pacing.
await_picture() {
    local ae=none deadline=$((SECONDS + $2))
    while :; do
        if import -window "$wid" "$work/window.png" 2>/dev/null; then
            ae=$(compare -metric AE "$work/window.png" "$work/$1.png" null: 2>&1)
            [ "$ae" = 0 ] && return 0
        fi
        [ "$SECONDS" -ge "$deadline" ] && break
        sleep 0.1
    done
    fail "$3: the window differs from $1 in $ae pixels"
    if [ -n "${MIRTOK_TEST_ARTIFACTS:-}" ]; then
        mkdir -p "$MIRTOK_TEST_ARTIFACTS"
        cp "$work/window.png" "$MIRTOK_TEST_ARTIFACTS/$failures-window.png"
        cp "$work/$1.png" "$MIRTOK_TEST_ARTIFACTS/$failures-$1.png"
    fi
    return 1
}
