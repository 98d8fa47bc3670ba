#!/usr/bin/env bash
# The game beside a well-kept peer, the GTK puzzle sgt-net, under one private Xvfb and openbox:
# runs alternate, game then peer, and the table shows the medians.
#
# Usage: bench/compare_peer.sh [BUILD_DIR]     (default build/default; RUNS=5 IDLE_SECONDS=10)
# Needs the peer from Debian's sgt-puzzles (apt-get install sgt-puzzles), which the build and
# the tests do not, so scripts/install-deps leaves it out.
#
# Figures per run:
#   visible   exec to the window mapped and viewable, heard from the X server's map
#             notifications by window-timer (its own cost is printed below the table)
#   idle CPU  utime+stime of /proc/PID/stat over IDLE_SECONDS, from half a second after visible
#   memory    VmHWM and Threads of /proc/PID/status at the end of the idle spell
#   close     a _NET_CLOSE_WINDOW request to the window manager, to the process's exit
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${RUNS:-5}
idle=${IDLE_SECONDS:-10}
game=$build/linux/mirtok-calculator
timer=$build/bench/window-timer
peer=/usr/games/sgt-net

for f in "$game" "$timer"; do
    [ -x "$f" ] || {
        echo "missing $f: build first (cmake --build --preset default)" >&2
        exit 2
    }
done
[ -x "$peer" ] || {
    echo "missing $peer: apt-get install sgt-puzzles" >&2
    exit 2
}

. tests/harness/x11.sh
start_display

ticks_per_s=$(getconf CLK_TCK)
. bench/proc_figures.sh

# measure NAME CMD...: one run; unless it is the warm-up (whose caches, fontconfig's among
# them, the peer fills on its first start), appends "visible cpu% hwm_kb threads close_ms code" to NAME.
measure() {
    local name=$1
    shift
    coproc TIMER { "$timer" "$@" 2>"$work/$name.err"; }
    local word ms pid win
    read -r word ms pid win <&"${TIMER[0]}" || {
        echo "$name: $(cat "$work/$name.err")" >&2
        exit 1
    }
    sleep 0.5
    local c0 c1
    c0=$(cpu_ticks "$pid")
    sleep "$idle"
    c1=$(cpu_ticks "$pid")
    local hwm threads
    hwm=$(status_kb "$pid" VmHWM)
    threads=$(status_kb "$pid" Threads)
    echo close >&"${TIMER[1]}"
    local close_ms code
    read -r word close_ms code <&"${TIMER[0]}"
    wait "$TIMER_PID" 2>/dev/null || true
    local cpu
    cpu=$(awk -v t=$((c1 - c0)) -v hz="$ticks_per_s" -v s="$idle" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
    [ "$run" = warm-up ] || echo "$ms $cpu $hwm $threads $close_ms $code" >>"$work/$name"
    printf '  %-18s run %s: visible %7.1f ms, idle CPU %s %%, VmHWM %6.1f MB, threads %s, close %6.1f ms, exit %s\n' \
        "$name" "$run" "$ms" "$cpu" "$(awk -v k="$hwm" 'BEGIN { print k / 1024 }')" "$threads" "$close_ms" "$code"
}

median() { # median of column $2 of file $1
    sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "Xvfb $DISPLAY with openbox; a warm-up and $runs runs each, alternating; idle spell $idle s"
for run in warm-up $(seq "$runs"); do
    measure mirtok-calculator "$game"
    measure sgt-net "$peer"
done

self=$work/self
for _ in $(seq 5); do "$timer" --self | awk '{ print $2 }' >>"$self"; done

row() { # row LABEL COLUMN FORMAT [SCALE]
    local a b
    a=$(median "$work/mirtok-calculator" "$2")
    b=$(median "$work/sgt-net" "$2")
    printf "| %s | $3 | $3 |\n" "$1" "$(awk -v v="$a" -v s="${4:-1}" 'BEGIN { print v / s }')" \
        "$(awk -v v="$b" -v s="${4:-1}" 'BEGIN { print v / s }')"
}
echo
echo "| figure (median of $runs) | mirtok-calculator | sgt-net |"
echo "|---|---|---|"
row "exec to window visible (ms)" 1 "%.1f"
row "idle CPU over $idle s (%)" 2 "%.2f"
row "peak resident memory, VmHWM (MB)" 3 "%.1f" 1024
row "threads" 4 "%d"
row "close request to exit (ms)" 5 "%.1f"
echo
printf 'window-timer alone (its own window, map to seen viewable, through openbox): median %.2f ms\n' \
    "$(sort -g "$self" | sed -n 3p)"

# The game alone: what the window's figures rest on.
bench_median() { # bench_median BINARY FILTER: the median real time of one benchmark (in us), in ms
    "$1" --benchmark_filter="^$2\$" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null | awk -F, '/_median"?,/ { print $3 / 1000 }'
}
redraw=$build/bench/render_bench
opponent=$build/bench/opponent_bench
solve=$build/tools/mirtok-solve/mirtok-solve
if [ -x "$redraw" ] && [ -x "$opponent" ] && [ -x "$solve" ]; then
    echo
    echo "| the game alone (median of 5) | |"
    echo "|---|---|"
    printf '| full redraw of the stage, 460 x 370 (ms) | %.3f |\n' "$(bench_median "$redraw" BM_StageRedraw/1)"
    printf '| full redraw at GDK_SCALE=2, 920 x 740 (ms) | %.3f |\n' "$(bench_median "$redraw" BM_StageRedraw/2)"
    printf '| full redraw with the help open (ms) | %.3f |\n' "$(bench_median "$redraw" BM_StageRedrawHelpOpen/1)"
    calls=$("$solve" bench | awk '/^bench:/ { for (i = 1; i <= NF; ++i) if ($i ~ /calls\/s,?$/) print $(i - 1) }')
    printf '| opponent, evaluatePress calls per second (mirtok-solve bench) | %s |\n' "$calls"
    printf '| worst request: opening at level 9, 418154 calls (ms) | %.3f |\n' \
        "$(bench_median "$opponent" game/WorstOpeningLevel9)"
else
    echo "(build with the default preset for the redraw and opponent figures)" >&2
fi
