#!/usr/bin/env bash
# The real game against a real sound server: PipeWire with WirePlumber and pipewire-pulse,
# a null sink as the default output, the game's window under a private Xvfb, played through
# one of SDL's drivers for it. What the null sink plays is recorded from its monitor while
# the test clicks, and each press is looked for in it.
#
# Usage: sound_server_test.sh DRIVER GAME SOUND_PROBE [PRESSES] [ARTIFACT_DIR]
#   DRIVER: pipewire | pulseaudio (SDL_AUDIODRIVER)
# Checks: each press's sound arrives within 50 ms of the click and its samples are the
# game's own; the stream carries the game's name and role; no stream is left 3 s after the
# last sound, and the idle game then uses no CPU; the sound server restarted, while a sound
# plays and while the game is idle, the next press sounds again; a server that stops
# answering holds up neither a click nor the game's end.
# Prints one line per press with its latency; exits 0 when every check passed, 1 on a
# failure, 77 when a program it needs is missing.
set -u
driver=$1
game=$2
probe=$3
presses=${4:-3}
artifacts=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/sound_server.sh"
if ! missing=$(sound_server_tools); then
    echo "SKIP: $missing is not installed (scripts/install-deps installs it)"
    exit 77
fi
. "$here/../harness/x11.sh"
. "$here/../harness/stage.sh"

recorder_pid= rec=
sound_cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    stop_recording
    sound_server_stop
    if [ -n "$artifacts" ] && [ "$failures" -gt 0 ]; then
        mkdir -p "$artifacts"
        cp "$work"/game.err "$work"/sound/*.log "$artifacts/" 2>/dev/null
        for r in "$work"/rec-*; do
            [ -d "$r" ] && "$probe" wav "$r" "$artifacts/$(basename "$r").wav" "$rate"
        done
    fi
    harness_cleanup
}
trap sound_cleanup EXIT

rate=48000
now_ns() { echo $((${EPOCHREALTIME/./} * 1000)); }

# start_recording NAME: records the null sink's monitor into $work/rec-NAME from now on.
start_recording() {
    rec=$work/rec-$1
    mkfifo "$work/fifo-$1"
    "$probe" record "$rec" <"$work/fifo-$1" &
    track $!
    # 20 ms, a multiple of the game's buffer: a listener asking for 5 ms (240 frames) sets
    # PipeWire's quantum to that, and SDL 2.26's PipeWire driver then drops and repeats
    # pieces of the game's 256-frame buffers (heard as clicks; seen here as correlations of
    # 0.5 to 0.9).
    parec --device="$sound_sink.monitor" --raw --format=s16le --rate=$rate --channels=1 \
        --latency-msec=20 >"$work/fifo-$1" 2>>"$work/parec.log" &
    recorder_pid=$!
    track "$recorder_pid"
    local deadline=$(($(now_ms) + 5000))
    until [ -s "$rec/chunks" ]; do
        [ "$(now_ms)" -ge "$deadline" ] && {
            fail "the monitor of the null sink records nothing"
            return 1
        }
        sleep 0.01
    done
}

stop_recording() {
    [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null && wait "$recorder_pid" 2>/dev/null
    recorder_pid=
}

# find_sound NAME AFTER_NS WITHIN_MS: waits until the recording holds that stretch, then
# sets `found` to the probe's line about the best match of the game's sound NAME in it.
find_sound() {
    local deadline=$(($(now_ms) + $3 + 3000)) out
    found=
    while :; do
        out=$("$probe" find "$rec" "$1" $rate "$2" "$3")
        case $? in
        0)
            found=$out
            return 0
            ;;
        3) ;; # not recorded that far yet
        *)
            [ "$(now_ms)" -ge "$deadline" ] && {
                found=$out
                return 1
            }
            ;;
        esac
        sleep 0.05
    done
}

key=("${key_x[1]}" "${key_y[1]}") # the middle key: any key may open a game
new_game=("$button_x" 37)
toggle=("$sound_x" "$sound_y")

# press: deals anew and presses the middle key, the button going up at `released_ns`
# (at most `release_ms` before the button was up).
press() {
    click "${new_game[@]}"
    xdotool mousemove --window "$wid" "${key[@]}"
    xdotool mousedown 1
    local t0=$EPOCHREALTIME
    xdotool mouseup 1
    local t1=$EPOCHREALTIME
    released_ns=$((${t0/./} * 1000))
    release_ms=$(((${t1/./} - ${t0/./}) / 1000))
}

# press_and_hear WHAT [MIN_CORRELATION MAX_MS]: a press, its sound found in the recording and
# held to the limits, then the computer's answer heard, so that the next press starts in
# silence.
latencies=()
press_and_hear() {
    local least=${2:-0.95} most=${3:-50}
    press
    if ! find_sound humanmove "$released_ns" 500; then
        fail "$1: the press's sound never came ($found)"
        return 1
    fi
    local latency correlation peak
    read -r _ latency _ correlation _ peak _ <<<"$found"
    echo "$driver: $1: sound ${latency} ms after the button went up (xdotool took ${release_ms} ms), correlation $correlation, peak $peak dBFS"
    [ "$least" = 0.95 ] && latencies+=("$latency")
    awk -v l="$latency" -v most="$most" 'BEGIN { exit !(l <= most) }' ||
        fail "$1: the sound came $latency ms after the click"
    awk -v c="$correlation" -v least="$least" 'BEGIN { exit !(c >= least) }' ||
        fail "$1: the sound is not the game's own (correlation $correlation)"
    [ -n "${after_sound:-}" ] && $after_sound
    # Waited for, not held to the game's samples: on a loaded machine SDL's PipeWire driver
    # now and then misses buffers within its 0.4 s (clicks; correlations of 0.4 to 0.9), and
    # the press's own short sound is the one checked.
    find_sound compmove $((released_ns + 800000000)) 1000
    echo "$driver: $1: the computer's answer: ${found/#latency_ms*correlation/correlation}" |
        sed 's/ peak_dbfs.*//'

}

# stream_named: the game's playback stream as the mixer lists it. SDL 2.26 hands its stream
# role to PipeWire only; its PulseAudio driver sends none.
stream_named() {
    local inputs
    inputs=$(pactl list sink-inputs)
    grep -q 'application.name = "MIRTOK Calculator"' <<<"$inputs" &&
        grep -q 'media.name = "MIRTOK Calculator"' <<<"$inputs" &&
        { [ "$driver" != pipewire ] || grep -q 'media.role = "game"' <<<"$inputs"; }
}

no_stream() {
    [ -z "$(pactl list short sink-inputs)" ]
}

ticks() {
    awk '{ print $14 + $15 }' "/proc/$game_pid/stat"
}

sound_server_start "$work/sound" || exit 1
start_display
need xdotool
launch SDL_AUDIODRIVER="$driver" MIRTOK_SEED=5 || exit 1
start_recording 1 || exit 1
click "${toggle[@]}" # sound on: it starts off

# While the first press's sound plays.
check_name() {
    if ! stream_named; then
        fail "the stream does not carry the game's name and role:"
        pactl list sink-inputs | grep -E 'application.name|media.name|media.role' | sed 's/^/  /'
    fi
    pw-dump | grep -q '"application.name": "MIRTOK Calculator"' ||
        fail "PipeWire does not know the game's node by name"
    after_sound=
}
after_sound=check_name
for i in $(seq "$presses"); do
    press_and_hear "press $i"
done
if [ ${#latencies[@]} -gt 0 ]; then
    median=$(printf '%s\n' "${latencies[@]}" | sort -g | awk '{ v[NR] = $1 } END {
        print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
    echo "$driver: median of ${#latencies[@]} presses: $median ms"
fi

# idle_check WHEN: the stream goes within 3 s of the last sound, then the game sleeps.
idle_check() {
    if ! wait_for 6000 no_stream; then
        fail "$1: a stream is still there 6 s after the last press"
        pactl list sink-inputs | grep -E 'application.name|media.name' | sed 's/^/  /'
        return 1
    fi
    local gone_ns last_ns idle_ms before used
    gone_ns=$(now_ns)
    last_ns=$("$probe" last-sound "$rec" $rate)
    idle_ms=$(((gone_ns - last_ns) / 1000000))
    echo "$driver: $1: the stream went $idle_ms ms after the last sound ended"
    [ "$idle_ms" -le 3000 ] || fail "$1: the stream stayed $idle_ms ms after the last sound"
    before=$(ticks)
    sleep 3 # the span over which CPU is measured
    used=$(($(ticks) - before))
    echo "$driver: $1: CPU while idle: $used ticks of $(getconf CLK_TCK) a second over 3 s"
    [ "$used" -le 1 ] || fail "$1: the idle game used $used ticks of CPU in 3 s"
}
idle_check "after the presses"
stop_recording

# The server restarted under an open device: the game sees its device go, and the next
# press opens one on the new server. That first open starts SDL's audio anew, which on a
# loaded machine can take it past 50 ms; and its first few milliseconds may be lost through
# SDL's PipeWire driver, whose fresh session manager links the new stream to the sink a
# little after the stream has started to play (nothing the game can wait for). So these
# presses are held to being heard, recognisably, within 500 ms.
start_recording 2 || exit 1
press_and_hear "before the restart"
stop_recording
sound_server_restart || exit 1
lost() { grep -q 'the audio device went away' "$work/game.err"; }
wait_for 5000 lost || fail "the game did not see its device go with the server"
start_recording 3 || exit 1
press_and_hear "after a restart while a sound played" 0.8 500
stop_recording

# The server restarted while the game is idle, its device closed.
wait_for 6000 no_stream || fail "a stream is still there 6 s after the last press"
sound_server_restart || exit 1
start_recording 4 || exit 1
press_and_hear "after a restart while idle" 0.8 500
idle_check "after the restarts"
stop_recording

# A sound server that stops answering, with the game's device closed: the next press waits
# on it only on the game's device thread, so the window still takes the close request that
# follows, and the game ends on it, leaving the server behind.
wait_for 6000 no_stream || fail "a stream is still there 6 s after the last press"
alive || fail "the game ended on its own"
sockets() { find "/proc/$game_pid/fd" -lname 'socket:*' 2>/dev/null | wc -l; }
connecting() { [ "$(sockets)" -gt "$before_press" ]; }
kill -STOP "${sound_server_pids[@]}"
before_press=$(sockets)
press
# The device thread's connection to the stopped server: it now waits on it.
wait_for 5000 connecting || fail "the press did not reach the sound server"
close_game
grep -q 'the sound server does not answer' "$work/game.err" ||
    fail "the game did not say that it left the sound server behind: $(cat "$work/game.err")"
kill -CONT "${sound_server_pids[@]}"
if [ -n "$artifacts" ]; then
    mkdir -p "$artifacts"
    "$probe" wav "$work/rec-1" "$artifacts/$driver.wav" $rate
fi
[ "$failures" -eq 0 ] && echo "sound through $driver: all checks passed"
[ "$failures" -eq 0 ]
