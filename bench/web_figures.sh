#!/usr/bin/env bash
# The web page's figures beside the desktop game's, with the bars the page must keep.
#
# Usage: bench/web_figures.sh      (RUNS=5 IDLE_SECONDS=10 LIGHTHOUSE_RUNS=3 PAGE=build/web
#                                   SLOW_LINK=150,1600000; scripts/web and the default preset
#                                   must have been built; CHROMIUM picks a browser)
#
#   size       the page's files raw and gzipped (-9); the desktop's program file, stripped
#   load       page: navigation start to the first deal drawn, headless Chromium on 127.0.0.1,
#              each load in a fresh context; desktop: exec to the window viewable under Xvfb
#   slow link  the same on Chromium's emulated slow link (SLOW_LINK="RTT_MS,BITS_PER_SECOND",
#              150 ms and 1.6 Mbit/s), and the bytes its requests brought, compressed as served
#   idle CPU   page: the renderer processes' CPU time over IDLE_SECONDS at rest, from the
#              browser's own accounts, and the animation frames asked for meanwhile;
#              desktop: utime+stime of /proc/PID/stat over the same spell
#   redraw     a forced redraw of the whole stage with its canvas bytes, in wasm and natively
#   click      page: the release's event time to the canvas's new picture (the sound toggle),
#              on the first click of a fresh page (which wakes the audio) and on later ones
#   phone      page at DPR 3 (a touch screen) with Chromium's CPU throttling at 1x, 4x and 6x:
#              the first tap on a fresh page and a later tap, from a trace, from the touch to
#              the commit of the frame after the release: the page work (its touch handlers,
#              animation frames and timers) and the main thread's whole task time (the
#              browser's garbage collection and canvas commit too); and how many of the
#              answer's due frames were shown (a frame is due each 1/15 s while the answer
#              animates; one that the page ran late, catching up, shows no picture of its own).
#              answer-pictures gives the answers' pictures on the game's own clock beside.
#   Lighthouse its performance score and metrics (12.2.3, its emulated phone and a desktop),
#              medians of LIGHTHOUSE_RUNS, with how many runs gave each; measured, not barred
# Medians of RUNS. Exits 1 when a bar is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
idle=${IDLE_SECONDS:-10}
page=${PAGE:-build/web}
native=build/default
game=$native/linux/mirtok-calculator
timer=$native/bench/window-timer
redraw=$native/bench/page_redraw_bench
answers=$native/bench/answer-pictures
chromium=${CHROMIUM:-$(command -v chromium || true)}
# The script and the wasm as published, named by their content's hash.
# The wasm's first part, and the rest the page fetches after its first picture.
scripts=("$page"/index.*.js) wasms=("$page"/index.????????????????.wasm)
rests=("$page"/index.deferred.*.wasm)
script=${scripts[0]} wasm=${wasms[0]} rest=${rests[0]}
for f in "$script" "$wasm" "$rest" "$game" "$timer" "$redraw" "$answers" "$chromium"; do
    [ -x "$f" ] || [ -f "$f" ] || {
        echo "missing $f: run scripts/web and build the default preset (cmake --build --preset default)" >&2
        exit 2
    }
done

# The display harness's work folder and cleanup serve the whole script, and its private Xvfb
# with openbox the desktop's figures.
. tests/harness/x11.sh

bytes() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }
gzipped() { cat "$@" | gzip -9 | wc -c; }
kb() { awk -v b="$1" 'BEGIN { printf "%.0f KB", b / 1000 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# --- the page -----------------------------------------------------------------------------------
page_files=("$page/index.html" "$script" "$wasm" "$rest")
wasm_raw=$(bytes "$wasm" "$rest")
wasm_gz=$(($(gzipped "$wasm") + $(gzipped "$rest")))
page_raw=$(bytes "${page_files[@]}")
page_gz=$(($(gzipped "$page/index.html") + $(gzipped "$script") + wasm_gz))
# What a first visit fetches before its first picture, as served: brotli.
page_br=$(bytes "$page/index.html.br" "$script.br" "$wasm.br")
wasm_br=$(bytes "$wasm.br")
rest_br=$(bytes "$rest.br")
single_raw=$(bytes "$page/mirtok-calculator.html")
single_gz=$(gzipped "$page/mirtok-calculator.html")

runner=$(tests/web/browser/modules)
cp bench/web_figures.mjs bench/web_lighthouse.mjs tests/web/browser/page_host.mjs web/serve.mjs \
    "$runner/"
mkdir -p "$work/profile"
# The two presses the phone's taps make on seed 1's first deal.
due=$("$answers" 1 0,0 1,0 | paste -sd,)
node "$runner/web_figures.mjs" "$(cd "$page" && pwd)" "$chromium" "$work/profile" "$runs" "$idle" \
    "$due" "${SLOW_LINK:-150,1600000}" >"$work/page.json"
mkdir -p "$work/lighthouse-profile"
node "$runner/web_lighthouse.mjs" "$(cd "$page" && pwd)" "$chromium" "$work/lighthouse-profile" \
    "${LIGHTHOUSE_RUNS:-3}" >"$work/lighthouse.json"
field() { node -e "process.stdout.write(String(JSON.parse(require('fs').readFileSync('$work/page.json'))['$1']))"; }
# phone RATE TAP KEY: a figure of the first (0) or later (1) tap at that throttling.
phone() { node -e "process.stdout.write(String(JSON.parse(require('fs').readFileSync('$work/page.json')).phone['$1'][$2]['$3']))"; }

page_redraw=$(field redrawMs)
native_redraw=$("$redraw" --benchmark_filter='BM_PageRedraw/1$' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median/ { printf "%.3f", $4 / 1000 }')

# --- the desktop, under the harness's Xvfb ---------------------------------------------------
start_display

: >"$work/visible"
: >"$work/idle"
for _ in $(seq "$runs"); do
    coproc TIMER { "$timer" "$game" 2>"$work/timer.err"; }
    read -r what ms pid _ <&"${TIMER[0]}" || true
    [ "${what:-}" = visible ] || {
        echo "the window never showed: $(cat "$work/timer.err")" >&2
        exit 1
    }
    echo "$ms" >>"$work/visible"
    sleep 0.5  # the first picture's aftermath is not idle
    t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$idle"
    t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v a="$t0" -v b="$t1" -v s="$idle" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.2f\n", 100 * (b - a) / hz / s }' >>"$work/idle"
    echo close >&"${TIMER[1]}"
    read -r _ <&"${TIMER[0]}" || true
    wait "$TIMER_PID" 2>/dev/null || true
done
# The program as a package ships it: without its debug information.
strip -o "$work/mirtok-calculator" "$game"
desktop_raw=$(bytes "$work/mirtok-calculator")
desktop_gz=$(gzipped "$work/mirtok-calculator")

# --- the table ----------------------------------------------------------------------------------
bar() { # FIGURE OP LIMIT: "ok", or "MISSED" and a failing status
    if awk -v v="$1" -v l="$3" "BEGIN { exit !(v $2 l) }"; then echo ok; else
        echo MISSED
        return 1
    fi
}
load=$(field loadMs)
idle_cpu=$(field idleCpuPercent)
idle_frames=$(field idleFrames)
click=$(field clickMs)
first_click=$(field firstClickMs)
status=0
wasm_bar=$(bar "$wasm_raw" '<=' 1500000) || status=1
gz_bar=$(bar "$page_gz" '<=' 700000) || status=1
load_bar=$(bar "$load" '<=' 500) || status=1
slow_load=$(field slowLoadMs)
slow_playable=$(field slowPlayableMs)
wire_bytes=$(field firstPictureBytes)
br_bar=$(bar "$page_br" '<=' 150000) || status=1
slow_bar=$(bar "$slow_load" '<=' 1200) || status=1
idle_bar=$(bar "$idle_cpu" '<' 1) || status=1
frames_bar=$(bar "$idle_frames" '==' 0) || status=1
click_bar=$(bar "$click" '<=' 8) || status=1
first_click_bar=$(bar "$first_click" '<=' 8) || status=1

printf '| figure (median of %s) | web page | desktop game | bar |\n|---|---|---|---|\n' "$runs"
printf '| size, raw | %s (wasm %s) | %s | wasm <= 1500 KB: %s |\n' "$(kb "$page_raw")" \
    "$(kb "$wasm_raw")" "$(kb "$desktop_raw")" "$wasm_bar"
printf '| size, gzipped | %s (wasm %s) | %s | page <= 700 KB: %s |\n' "$(kb "$page_gz")" \
    "$(kb "$wasm_gz")" "$(kb "$desktop_gz")" "$gz_bar"
printf '| size, brotli: the first picture'"'"'s three files | %s (wasm %s) | | <= 150 KB: %s |\n' \
    "$(kb "$page_br")" "$(kb "$wasm_br")" "$br_bar"
printf '| single-file page, raw / gzipped | %s / %s | | |\n' "$(kb "$single_raw")" "$(kb "$single_gz")"
printf '| load to first deal drawn (ms) | %.1f | %.1f (exec to window viewable) | <= 500: %s |\n' \
    "$load" "$(median <"$work/visible")" "$load_bar"
printf '| slow link (%s): load to first deal drawn (ms); bytes over the wire | %.1f; %s B | | <= 1200: %s |\n' \
    "${SLOW_LINK:-150,1600000}" "$slow_load" "$wire_bytes" "$slow_bar"
printf '| the same: load to the rest of the wasm in, playing at once (ms); its brotli | %.1f; %s | | |\n' \
    "$slow_playable" "$(kb "$rest_br")"
printf '| idle CPU over %s s (%%) | %.2f | %s | < 1: %s |\n' "$idle" "$idle_cpu" \
    "$(median <"$work/idle")" "$idle_bar"
printf '| animation frames asked for while idle | %s | (sleeps in SDL_WaitEvent) | 0: %s |\n' \
    "$idle_frames" "$frames_bar"
printf '| forced redraw with canvas bytes, 460 x 370 (ms) | %.3f (wasm) | %s (native) | |\n' \
    "$page_redraw" "$native_redraw"
printf '| click to canvas change, first click (ms) | %.1f | n/a (no canvas) | <= 8: %s |\n' \
    "$first_click" "$first_click_bar"
printf '| click to canvas change, later clicks (ms) | %.1f | n/a (no canvas) | <= 8: %s |\n' "$click" \
    "$click_bar"
for rate in 1 4 6; do
    for tap in 0 1; do
        script_ms=$(phone "$rate" "$tap" scriptMs)
        thread_ms=$(phone "$rate" "$tap" threadMs)
        shown=$(phone "$rate" "$tap" shown)
        wanted=$(phone "$rate" "$tap" due)
        all=$(phone "$rate" "$tap" allShown)
        name=$([ "$tap" = 0 ] && echo first || echo later)
        bars=
        if [ "$rate" = 4 ]; then
            work_bar=$(bar "$script_ms" '<=' 40) || status=1
            shown_bar=ok
            [ "$all" = true ] || {
                shown_bar=MISSED
                status=1
            }
            bars="work <= 40: $work_bar, all shown: $shown_bar"
        fi
        printf '| phone DPR 3, CPU %sx, %s tap: page work / main thread (ms); answer frames shown | %.1f / %.1f; %s of %s | | %s |\n' \
            "$rate" "$name" "$script_ms" "$thread_ms" "$shown" "$wanted" "$bars"
    done
done
lighthouse() { node -e "process.stdout.write(JSON.parse(require('fs').readFileSync('$work/lighthouse.json'))['$1'].text)"; }
printf '| Lighthouse performance, phone: score; metrics | %s | | measured |\n' "$(lighthouse mobile)"
printf '| Lighthouse performance, desktop: score; metrics | %s | | measured |\n' "$(lighthouse desktop)"
echo "the game's own clock shows $(paste -sd' ' <<<"${due//,/$'\n'}") pictures in the two answers"
echo "slow-link loads (ms): $(node -e "console.log(JSON.parse(require('fs').readFileSync('$work/page.json')).slowLoadsMs.map((x) => x.toFixed(1)).join(' '))")"
echo "slow link, first picture's requests: $(node -e "console.log(JSON.parse(require('fs').readFileSync('$work/page.json')).firstPictureRequests.join('; '))")"
echo "page loads (ms): $(node -e "console.log(JSON.parse(require('fs').readFileSync('$work/page.json')).loadsMs.map((x) => x.toFixed(1)).join(' '))")"
exit $status
