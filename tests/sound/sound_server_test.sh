#!/usr/bin/env bash
# The real game against a real sound server: PipeWire with WirePlumber and pipewire-pulse,
# a null sink as the default output, the game's window under a private Xvfb, played through
# one of SDL's drivers for it. What the null sink plays is recorded from its monitor while
# the test clicks, and each press is looked for in it.
#
# Usage: sound_server_test.sh [--threads] DRIVER GAME SOUND_PROBE [PRESSES] [ARTIFACT_DIR]
#   DRIVER: pipewire | pulseaudio (SDL_AUDIODRIVER)
#   --threads: the run for a game under ThreadSanitizer, whose threads meet at every press,
#   restart and end: the same steps without the idle game's CPU reading
# Checks: each press is heard, its samples the game's own, within 2 s of the click's place in
# the recording (how soon is bench/sound_latency.sh's figure, not a check: a loaded machine
# delays it); no stream is opened before the first sound; the stream carries the game's name
# and role; no stream is left 6 s after the last press, and the idle game then uses no CPU;
# the sound server restarted, while a sound plays and while the game is idle, the next press
# sounds again; a server that stops answering holds up neither a click nor the game's end; a
# game started before its sound server says so once, and is heard once the server is up (in
# the PulseAudio run with no driver named, as players have it).
# Prints one line per press with its latency; exits 0 when every check passed, 1 on a
# failure, 77 when a program it needs is missing.
set -u
threads=
[ "${1:-}" = --threads ] && threads=1 && shift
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
# Each game below names its driver, or none, itself (the harness names SDL's silent one).
unset SDL_AUDIODRIVER

recorder_pid= rec=
sound_cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    stop_recording
    sound_server_stop
    # A sanitizer's report, among the rest.
    [ "$failures" -gt 0 ] && [ -s "$work/game.err" ] && tail -n 60 "$work/game.err" | sed 's/^/  game: /'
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

# recorded_frames: how far the recording has come.
recorded_frames() {
    local last
    last=$(tail -n 1 "$rec/chunks" 2>/dev/null)
    echo "${last%% *}"
}

# find_sound NAME FROM_FRAME WITHIN_MS: waits until the recording holds the WITHIN_MS that
# follow FROM_FRAME, or the sound NAME, then sets `found` to the probe's line about the best
# match of the game's sound there (its latency reckoned from `released_ns`). 1 when it is not
# there, or the recording stopped short of it.
find_sound() {
    local deadline=$(($(now_ms) + $3 + 20000)) status
    while :; do
        found=$("$probe" find "$rec" "$1" $rate "$2" "$3" "$released_ns")
        status=$?
        [ "$status" = 3 ] || return "$status"
        [ "$(now_ms)" -lt "$deadline" ] || {
            found="the recording stopped short of it"
            return 1
        }
        sleep 0.05
    done
}

key=("${key_x[1]}" "${key_y[1]}") # the middle key: any key may open a game
new_game=("$button_x" 37)
toggle=("$sound_x" "$sound_y")

# press: deals anew and presses the middle key, the button going up at `released_ns`
# (at most `release_ms` before the button was up); the recording had come to frame
# `pressed_frame` before the button went down.
press() {
    click "${new_game[@]}"
    xdotool mousemove --window "$wid" "${key[@]}"
    pressed_frame=$(recorded_frames)
    xdotool mousedown 1
    local t0=$EPOCHREALTIME
    xdotool mouseup 1
    local t1=$EPOCHREALTIME
    released_ns=$((${t0/./} * 1000))
    release_ms=$(((${t1/./} - ${t0/./}) / 1000))
}

# press_and_hear WHAT: a press, its sound found in the recording within 2 s of the click and
# held to being recognisably the game's own, then the computer's answer heard, so that the
# next press starts in silence. Recognisably, not to the sample: on a loaded machine a driver
# now and then misses a buffer (a click; SDL's PulseAudio driver asks for 5 ms at a time),
# which leaves correlations of 0.8 to 0.9, and a new PipeWire stream may lose its first
# buffers before it is linked (the sound heard clipped); bench/sound_latency.sh reports both.
latencies=()
press_and_hear() {
    local least=0.75
    press
    if ! find_sound humanmove "$pressed_frame" 2000; then
        fail "$1: the press's sound was not heard within 2 s ($found)"
        return 1
    fi
    local latency correlation peak clipped
    read -r _ latency _ correlation _ peak _ clipped _ <<<"$found"
    echo "$driver: $1: sound ${latency} ms after the button went up (xdotool took ${release_ms} ms), correlation $correlation, peak $peak dBFS, clipped $clipped ms"
    [[ $1 = "press "* ]] && latencies+=("$latency")
    awk -v c="$correlation" -v least="$least" 'BEGIN { exit !(c >= least) }' ||
        fail "$1: the sound is not the game's own (correlation $correlation)"
    [ -n "${after_sound:-}" ] && $after_sound
    # Waited for, not held to the game's samples: on a loaded machine SDL's PipeWire driver
    # now and then misses buffers within its 0.4 s (clicks; correlations of 0.4 to 0.9), and
    # the press's own short sound is the one checked.
    # Silence from the answer's end on, or from well after the computer's 1 s pause.
    local answered=$((${found##*end_frame } + rate * 3 / 2))
    find_sound compmove "${found##*end_frame }" 3000 && answered=${found##*end_frame }
    echo "$driver: $1: the computer's answer: ${found/#latency_ms*correlation/correlation}" |
        sed 's/ peak_dbfs.*//'
    # And whatever the game sounds after it (a lost game's tune).
    wait_for 20000 "$probe" quiet "$rec" $rate "$answered" 500 ||
        fail "$1: the recording never fell silent after the computer's answer"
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

# watch_streams: the sound server's events on playback streams from now on, each line with
# the time, in ns, at which it was seen.
watch_streams() {
    stdbuf -oL pactl subscribe 2>/dev/null | while read -r line; do
        case $line in *" on sink-input "*) echo "$(now_ns) $line" ;; esac
    done >"$work/streams.log" &
    track $!
}

# The game's connection to the sound server: SDL's audio has started.
connected() {
    pactl list clients | grep -q "application.process.id = \"$game_pid\""
}

sound_server_start "$work/sound" || exit 1
start_display
need xdotool stdbuf ss
watch_streams
launch SDL_AUDIODRIVER="$driver" MIRTOK_SEED=5 || exit 1
wait_for 10000 connected || fail "the game did not connect to the sound server"
start_recording 1 || exit 1
click "${toggle[@]}" # sound on: it starts off

# No stream before the first sound, though the game's audio has started: one opened only to
# prove the device wakes a Bluetooth headset, and shows in the mixer.
streams_before() {
    awk -v t="$1" '$1 < t && /'"'new'"'/ { found = 1 } END { exit !found }' "$work/streams.log"
}
first_press_ns=$(now_ns)

# While the first press's sound plays.
check_name() {
    if ! stream_named; then
        fail "the stream does not carry the game's name and role:"
        pactl list sink-inputs | grep -E 'application.name|media.name|media.role' | sed 's/^/  /'
    fi
    pw-dump | grep -q '"application.name": "MIRTOK Calculator"' ||
        fail "PipeWire does not know the game's node by name"
    streams_before "$(now_ns)" || fail "the server's events show no stream: $(cat "$work/streams.log")"
    ! streams_before "$first_press_ns" ||
        fail "a stream was opened before the first sound: $(cat "$work/streams.log")"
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

# idle_check WHEN: the stream goes once the game is quiet (1.5 s after the last sound; how
# soon is a figure, printed, since a loaded machine delays it), then the game sleeps.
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
    [ -z "$threads" ] || return 0 # ThreadSanitizer's own thread wakes the idle game
    before=$(ticks)
    sleep 3 # the span over which CPU is measured
    used=$(($(ticks) - before))
    echo "$driver: $1: CPU while idle: $used ticks of $(getconf CLK_TCK) a second over 3 s"
    [ "$used" -le 1 ] || fail "$1: the idle game used $used ticks of CPU in 3 s"
}
idle_check "after the presses"
stop_recording

# The server restarted under an open device: the game sees its device go, and the next
# press opens one on the new server, on SDL's audio started anew.
start_recording 2 || exit 1
press_and_hear "before the restart"
stop_recording
# A press whose stream is open (the computer's answer still to come) as the server goes.
stream_open() { ! no_stream; }
press
wait_for 10000 stream_open || fail "no stream for the press before the restart"
sound_server_restart || exit 1
lost() { grep -q 'the audio device went away' "$work/game.err"; }
wait_for 5000 lost || fail "the game did not see its device go with the server"
start_recording 3 || exit 1
press_and_hear "after a restart while a sound played"
stop_recording

# The server restarted while the game is idle, its device closed.
wait_for 6000 no_stream || fail "a stream is still there 6 s after the last press"
sound_server_restart || exit 1
start_recording 4 || exit 1
press_and_hear "after a restart while idle"
idle_check "after the restarts"
stop_recording

# A sound server that stops answering, with the game's device closed: the next press waits
# on it only on the game's device thread, so the window still takes the close request that
# follows, and the game ends on it, leaving the server behind.
wait_for 6000 no_stream || fail "a stream is still there 6 s after the last press"
alive || fail "the game ended on its own"
sockets() { find "/proc/$game_pid/fd" -lname 'socket:*' 2>/dev/null | wc -l; }
# Bytes of the game that the stopped server has not read, on a connection that SDL's audio
# kept open (from SDL 2.28 on, its PulseAudio driver keeps one while it is started).
server_unread() {
    local servers
    servers=$(
        IFS='|'
        echo "${sound_server_pids[*]}"
    )
    ss -xpaH | awk -v game="pid=$game_pid," -v servers="pid=($servers)," '
        { owner[$6] = $0 }
        index($0, game) && $4 > 0 { waiting[$8] = 1 }
        END { for (peer in waiting) if (owner[peer] ~ servers) found = 1; exit !found }'
}
connecting() { [ "$(sockets)" -gt "$before_press" ] || server_unread; }
kill -STOP "${sound_server_pids[@]}"
before_press=$(sockets)
press
# The device thread's connection to the stopped server: it now waits on it.
wait_for 5000 connecting || fail "the press did not reach the sound server"
close_game
grep -q 'the sound server does not answer' "$work/game.err" ||
    fail "the game did not say that it left the sound server behind: $(cat "$work/game.err")"
kill -CONT "${sound_server_pids[@]}"

# A game started before its sound server, as with the desktop session, the first game having
# kept the sound on. Through a driver named, SDL's audio cannot start: the game says once that
# it has no sound for now, a press meanwhile goes unheard, and once the server is up the next
# press is heard. In the PulseAudio run the game names no driver, as players have it: SDL's
# audio then starts on ALSA, which has no device here, and the first press once the server is
# up must have SDL choose again, and be heard itself, with nothing said.
late=(SDL_AUDIODRIVER="$driver")
[ "$driver" = pulseaudio ] && late=()
_sound_servers_down
launch ${late[@]+"${late[@]}"} MIRTOK_SEED=5 || exit 1
if [ ${#late[@]} -gt 0 ]; then
    said=1
    no_sound_yet() { grep -q 'no sound for now' "$work/game.err"; }
    wait_for 10000 no_sound_yet || fail "the game did not say that it has no sound for now"
    press
    # The computer's answer to it is dropped with a new deal: on a loaded machine it came once
    # the server was up, and its sound was still dying away at the next press.
    click "${new_game[@]}"
else
    said=0
    # The thread with which SDL's ALSA driver watches for devices.
    on_alsa() { grep -qx SDLHotplugALSA /proc/"$game_pid"/task/*/comm; }
    wait_for 10000 on_alsa || fail "SDL's audio did not start on ALSA without a sound server"
fi
_sound_servers_up || exit 1
start_recording 5 || exit 1
wait_for 20000 "$probe" quiet "$rec" $rate 0 500 || fail "the new server's recording is not silent"
press_and_hear "after the server came up"
stop_recording
close_game
[ "$(wc -l <"$work/game.err")" -eq "$said" ] ||
    fail "other than $said line(s) about the missing server: $(cat "$work/game.err")"

if [ -n "$artifacts" ]; then
    mkdir -p "$artifacts"
    "$probe" wav "$work/rec-1" "$artifacts/$driver.wav" $rate
fi
[ "$failures" -eq 0 ] && echo "sound through $driver: all checks passed"
[ "$failures" -eq 0 ]
