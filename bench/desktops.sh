#!/usr/bin/env bash
# The game on the desktops players have: X11 (Xvfb with openbox), Xwayland and native Wayland
# at output scales 1 and 2 (a headless sway with the pixman renderer; weston 10 on its X11
# backend inside Xvfb, with libdecor's frame), natively in the game's own window and, for
# comparison, in SDL's (MIRTOK_WAYLAND_WINDOW=sdl), through the tests' display harnesses; a
# warm-up and then RUNS runs of each, and a markdown table of medians.
#
# Usage: bench/desktops.sh [BUILD_DIR]     (default build/default; RUNS=5 IDLE_SECONDS=5)
#
# Figures per run:
#   visible   exec to the window mapped: on X11 from the server's map notifications
#             (window-timer), on sway from its IPC's window "new" event (a window's first
#             frame committed), each line stamped as it is read; on weston the first of its
#             scene graphs (weston-debug, asked again and again) that holds the window's view
#   memory    VmRSS and Threads of /proc/PID/status at the end of the idle spell
#   idle CPU  utime+stime over IDLE_SECONDS, from half a second after visible
#   redraw    a full redraw of the real window, drawn and shown, on the setup's display and
#             driver (window_bench, the median of 5 repetitions): SDL's window only
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${RUNS:-5}
idle=${IDLE_SECONDS:-5}
game=$PWD/$build/linux/mirtok-calculator
timer=$PWD/$build/bench/window-timer
wl_input=$PWD/$build/tests/e2e/wl-input
redraw=$PWD/$build/bench/window_bench
for f in "$game" "$timer" "$wl_input" "$redraw"; do
    [ -x "$f" ] || {
        echo "missing $f: build first (cmake --build --preset default)" >&2
        exit 2
    }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-desktops.XXXXXX")
trap 'rm -rf "$out"' EXIT

. bench/proc_figures.sh

# settle PID: "cpu% rss_kb threads" over the idle spell.
settle() {
    sleep 0.5
    local c0 c1
    c0=$(cpu_ticks "$1")
    sleep "$idle"
    c1=$(cpu_ticks "$1")
    awk -v t=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v s="$idle" -v r="$(status_kb "$1" VmRSS)" \
        -v n="$(status_kb "$1" Threads)" 'BEGIN { printf "%.2f %d %d\n", 100 * t / hz / s, r, n }'
}

# window_redraw [VAR=VALUE...] [-- PREFIX...]: window_bench's median, in ms, in that environment.
window_redraw() {
    local env=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    env ${env[@]+"${env[@]}"} "$@" "$redraw" --benchmark_filter='BM_WindowRedraw$' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null | awk -F, '/_median"?,/ { print $3 / 1000 }'
}

# x11_runs NAME: RUNS+1 runs under Xvfb and openbox, each line "visible_ms cpu% rss_kb threads"
# in $out/NAME, and the redraw in $out/NAME.redraw.
x11_runs() {
    local name=$1
    . tests/harness/x11.sh
    start_display
    local run word ms pid win
    for run in $(seq 0 "$runs"); do
        coproc TIMER { "$timer" "$game" 2>"$work/timer.err"; }
        read -r word ms pid win <&"${TIMER[0]}" || {
            echo "window-timer: $(cat "$work/timer.err")" >&2
            exit 1
        }
        local figures
        figures=$(settle "$pid")
        echo close >&"${TIMER[1]}"
        read -r word _ _ <&"${TIMER[0]}"
        wait "$TIMER_PID" || true
        [ "$run" = 0 ] || echo "$ms $figures" >>"$out/$name"
    done
    window_redraw >"$out/$name.redraw"
}

# sway_runs NAME SCALE VAR=VALUE...: the same under a headless sway, the game in that environment.
sway_runs() {
    local name=$1 scale=$2
    shift 2
    . tests/harness/sway.sh
    start_display "$scale"
    [ "$1" != SDL_VIDEODRIVER=x11 ] || set -- "$@" DISPLAY="$xwayland_display"
    local run
    for run in $(seq 0 "$runs"); do
        local events=$work/events.$run
        # Each event line stamped as it arrives.
        swaymsg -r -t subscribe -m '["window", "tick"]' 2>/dev/null | while IFS= read -r line; do
            echo "$(now_ms) $line"
        done >"$events" &
        local listener=$!
        # sway answers a subscription to ticks with one at once: the subscription is taken.
        wait_for 5000 test -s "$events"
        local t0
        t0=$(now_ms)
        launch_game "$@" >/dev/null || exit 1
        local shown
        shown=$(awk -v p="$game_pid" '$0 ~ "\"change\": \"new\"" && $0 ~ "\"pid\": " p "[,}]" { print $1; exit }' "$events")
        [ -n "$shown" ] || shown=$(now_ms) # the event not read yet: at most this late
        local figures
        figures=$(settle "$game_pid")
        close_game
        kill "$listener" 2>/dev/null || true
        [ "$run" = 0 ] || echo "$((shown - t0)) $figures" >>"$out/$name"
    done
    if [[ " $* " == *" SDL_VIDEODRIVER=wayland "* && " $* " != *" MIRTOK_WAYLAND_WINDOW=sdl "* ]]; then
        echo n/a >"$out/$name.redraw"
    else
        window_redraw "$@" ${as_user[@]+-- "${as_user[@]}"} >"$out/$name.redraw"
    fi
}

# weston_runs NAME SCALE: the same on weston's X11 backend inside Xvfb, natively.
weston_runs() {
    local name=$1 scale=$2
    . tests/harness/x11.sh
    need weston weston-debug
    start_display
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nstartup-animation=none\n' >"$work/weston.ini"
    local socket=mirtok-bench-weston
    weston --backend=x11-backend.so --use-pixman --socket="$socket" --config="$work/weston.ini" \
        --width=$((800 * scale)) --height=$((600 * scale)) --scale="$scale" --debug \
        >"$work/weston.log" 2>&1 &
    track $!
    wait_for "$server_ms" env WAYLAND_DISPLAY="$socket" weston-debug -l >/dev/null 2>&1
    mapped() {
        WAYLAND_DISPLAY=$socket timeout 5 weston-debug scene-graph 2>/dev/null |
            grep -q "top-level window 'MIRTOK Calculator'"
    }
    local run
    for run in $(seq 0 "$runs"); do
        local t0 shown
        t0=$(now_ms)
        env -u DISPLAY WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER=wayland "$game" >/dev/null 2>&1 &
        game_pid=$!
        track "$game_pid"
        wait_for "$window_ms" mapped || {
            echo "no window on weston: $(tail -n 5 "$work/weston.log")" >&2
            exit 1
        }
        shown=$(now_ms)
        local figures
        figures=$(settle "$game_pid")
        kill -TERM "$game_pid"
        await_exit
        [ "$run" = 0 ] || echo "$((shown - t0)) $figures" >>"$out/$name"
    done
    echo n/a >"$out/$name.redraw"
}

median() { # median of column $2 of file $1
    sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "a warm-up and $runs runs of each; idle spell $idle s" >&2
(x11_runs x11)
echo "X11 done" >&2
(sway_runs xwayland 1 SDL_VIDEODRIVER=x11)
echo "Xwayland done" >&2
(sway_runs wayland1 1 SDL_VIDEODRIVER=wayland)
echo "native Wayland 1x done" >&2
(sway_runs wayland2 2 SDL_VIDEODRIVER=wayland)
echo "native Wayland 2x done" >&2
(sway_runs sdl2 2 SDL_VIDEODRIVER=wayland MIRTOK_WAYLAND_WINDOW=sdl)
echo "SDL's native Wayland 2x done" >&2
(weston_runs weston1 1)
echo "weston 1x done" >&2
(weston_runs weston2 2)
echo "weston 2x done" >&2

setups=(x11 xwayland wayland1 wayland2 sdl2 weston1 weston2)
row() { # row LABEL COLUMN FORMAT [DIVISOR]
    local line="| $1 |" s
    for s in "${setups[@]}"; do
        line+=" $(awk -v v="$(median "$out/$s" "$2")" -v d="${4:-1}" -v f="$3" 'BEGIN { printf f, v / d }') |"
    done
    echo "$line"
}
echo
echo "| median of $runs | X11 | Xwayland | sway, 1x | sway, 2x | sway, 2x, SDL's window | weston, 1x | weston, 2x |"
echo "|---|---|---|---|---|---|---|---|"
row "exec to window visible (ms)" 1 "%.0f"
row "resident memory, VmRSS (MB)" 3 "%.1f" 1024
row "threads" 4 "%d"
row "idle CPU over $idle s (%)" 2 "%.2f"
line="| full redraw of the window, drawn and shown (ms) |"
for s in "${setups[@]}"; do
    line+=" $(awk '{ printf($1 == "n/a" ? "%s" : "%.3f", $1) }' "$out/$s.redraw") |"
done
echo "$line"
