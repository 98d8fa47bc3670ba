# Sourced by x11.sh and sway.sh: the parts of driving the real game that do not depend on the
# display server. The display harness defines grab (a picture of the game's window), click,
# close_request and find_window; this file waits on them.
#
# The caller sets `game` (and `shot`, for expected pictures) and may set `artifacts`, a
# directory that keeps the pictures of a failed comparison (else $MIRTOK_TEST_ARTIFACTS).
# Safe under set -euo pipefail. Everything made lives in $work, removed at exit with every process started through track.

work=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-test.XXXXXX")
artifacts=${artifacts:-${MIRTOK_TEST_ARTIFACTS:-}}
pids=()
failures=0

# Nothing of the caller's desktop leaks in, and nothing is written outside $work.
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER GDK_SCALE MIRTOK_SEED
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_AUDIODRIVER=dummy
mkdir "$HOME"
game_pid=
rc=

# Pixels of the window allowed to differ from mirtok-shot's picture of the same state. The
# window and mirtok-shot draw with the same renderer, fonts and scale, so any pixel that
# differs is a fault of the window's path (a stale frame, a wrong scale, a lost update).
tolerance=0

# How long a waiting step may take, in milliseconds: bounds for a loaded machine (a
# sanitized build under parallel tests), never how long things are expected to take.
server_ms=10000  # a display server or window manager ready
window_ms=20000  # exec to the game's window viewable
picture_ms=10000 # a click to the picture it leads to (the computer pauses 1 s to answer)
exit_ms=10000    # a close request or Exit to the process's end

harness_cleanup() {
    local pid i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    # Undo permissions a test took away, or rm could not clear its tree when not root.
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
    return 0
}
trap harness_cleanup EXIT
trap 'exit 130' INT TERM HUP

# track PID: kill it at exit, newest first.
track() {
    pids+=("$1")
}

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
    return 0
}

now_ms() {
    local t=${EPOCHREALTIME//[^0-9]/}
    echo $((t / 1000))
}

# wait_for MS CMD...: runs CMD until it succeeds; 1 when MS milliseconds passed first.
wait_for() {
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.01
    done
}

alive() {
    [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null
}

# launch [VAR=VALUE...] [-- PREFIX...]: starts the game with that environment, under an optional
# command prefix that ends by exec'ing its arguments, and waits for its window (find_window sets
# `wid`). 1, with the game's stderr shown, when no window came.
launch() {
    local env=() prefix=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && prefix=("$@")
    env ${env[@]+"${env[@]}"} ${prefix[@]+"${prefix[@]}"} "$game" >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    track "$game_pid"
    wid=
    window_or_death() { find_window || ! alive; }
    if ! wait_for "$window_ms" window_or_death || [ -z "$wid" ]; then
        fail "no window \"MIRTOK Calculator\" from ${env[*]} ${prefix[*]} $game"
        sed 's/^/  stderr: /' "$work/game.err"
        return 1
    fi
}

as_user=() # the prefix that runs a command as the unprivileged user, when we are root

# unprivileged RUNTIME: for a compositor that refuses to run as root (sway, cage). As root,
# it and the game run as nobody, who reaches the runtime directory RUNTIME and a home (and
# nothing else of ours) through $work; as_user is the prefix. The game must be the
# compositor's user: Xwayland refuses other users.
unprivileged() {
    [ "$(id -u)" = 0 ] || return 0
    need setpriv
    chmod 0711 "$work"
    mkdir -m 0700 "$work/user"
    chown 65534:65534 "$1" "$work/user"
    export HOME=$work/user XDG_CONFIG_HOME=$work/user/config XDG_DATA_HOME=$work/user/data \
        XDG_CACHE_HOME=$work/user/cache
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    # A build under a home of mode 0700 is out of nobody's reach: a copy of the game is not.
    if ! "${as_user[@]}" test -x "$game"; then
        mkdir -m 0755 "$work/bin"
        cp "$game" "$work/bin/"
        game=$work/bin/$(basename "$game")
    fi
}

# await_ready NAME PID FILE LOG: waits until the server NAME (process PID) has written FILE,
# its sign that it takes clients; ends the test with LOG's tail if it died or never did.
await_ready() {
    local name=$1 pid=$2 file=$3 log=$4
    ready_or_dead() { [ -e "$file" ] || ! kill -0 "$pid" 2>/dev/null; }
    wait_for "$server_ms" ready_or_dead || true
    [ -e "$file" ] || {
        echo "FAIL: $name did not start:"
        tail -n 30 "$log"
        exit 1
    }
}

# launch_game [VAR=VALUE...]: the game started as the compositor's user, its window waited for.
launch_game() {
    launch "$@" ${as_user[@]+-- "${as_user[@]}"}
}

# await_exit: waits for the game to end and sets rc (timeout: it did not, and was killed).
await_exit() {
    if wait_for "$exit_ms" eval '! alive'; then
        rc=0
        wait "$game_pid" || rc=$?
    else
        rc=timeout
        kill -9 "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    game_pid=
    return 0
}

# exited_cleanly WHAT: the game ended with 0, else a failure naming WHAT with its stderr.
exited_cleanly() {
    [ "$rc" = 0 ] && return 0
    fail "$1: exit code $rc"
    sed 's/^/  stderr: /' "$work/game.err"
    return 1
}

# close_game: the close box (the window manager's or compositor's close), then the exit code.
close_game() {
    close_request
    await_exit
    exited_cleanly "close request"
}

# expected NAME SHOT-ARGS...: mirtok-shot's picture of a state, as $work/NAME.png, made once.
expected() {
    local name=$1
    shift
    [ -f "$work/$name.png" ] || "$shot" "$@" "$work/$name.png" || fail "mirtok-shot $* failed"
}

# differing A B: how many pixels differ ("none" when the pictures cannot be compared).
differing() {
    local ae
    ae=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [[ $ae =~ ^[0-9]+$ ]] && echo "$ae" || echo "none ($ae)"
}

matches() {
    local ae
    ae=$(differing "$1" "$2")
    [[ $ae =~ ^[0-9]+$ ]] && [ "$ae" -le "$tolerance" ]
}

# await_picture NAME WHAT: polls the window until it shows $work/NAME.png, for picture_ms.
await_picture() {
    local expected=$work/$1.png window=$work/window.png
    local deadline=$(($(now_ms) + picture_ms))
    while :; do
        grab "$window" && matches "$window" "$expected" && return 0
        [ "$(now_ms)" -lt "$deadline" ] || break
        sleep 0.02
    done
    fail "$2: the window differs from $1 in $(differing "$window" "$expected") pixels"
    keep "$window" "$expected"
    return 1
}

# shows_now NAME WHAT: the window shows $work/NAME.png at this moment.
shows_now() {
    local expected=$work/$1.png window=$work/window.png
    grab "$window" && matches "$window" "$expected" && return 0
    fail "$2: the window differs from $1 in $(differing "$window" "$expected") pixels"
    keep "$window" "$expected"
    return 1
}

keep() {
    [ -n "$artifacts" ] || return 0
    mkdir -p "$artifacts"
    cp "$1" "$artifacts/$failures-window.png"
    cp "$2" "$artifacts/$failures-expected-$(basename "$2")"
    compare "$1" "$2" "$artifacts/$failures-diff.png" 2>/dev/null || true
    echo "  kept in $artifacts/$failures-*.png"
    return 0
}

# need TOOL...: skips the test (77) when one is missing.
# start_input_tool NAME COMMAND...: COMMAND, the program that gives a compositor its pointer and
# keys, as the coprocess input() talks to; the test fails unless it says it is ready.
start_input_tool() {
    input_tool=$1
    shift
    coproc INPUT { exec "$@" 2>"$work/$input_tool.err"; }
    track "$INPUT_PID"
    local line=
    read -r -t $((server_ms / 1000)) line <&"${INPUT[0]}" || true
    [ "$line" = ready ] || {
        echo "FAIL: $input_tool did not start: $(cat "$work/$input_tool.err")"
        exit 1
    }
}

# input LINE: one command to the input tool, answered once the compositor has taken it.
input() {
    local reply=
    echo "$1" >&"${INPUT[1]}"
    read -r -t $((picture_ms / 1000)) reply <&"${INPUT[0]}" || true
    [ "$reply" = ok ] || fail "$input_tool $1: ${reply:-no answer} $(cat "$work/$input_tool.err")"
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
            exit 77
        }
    done
}
