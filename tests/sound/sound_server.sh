# Sourced: a sound server of the test's own, as a desktop session has it: a session D-Bus,
# PipeWire, WirePlumber and pipewire-pulse, with a null sink as the default output. All of
# it lives under one directory (runtime sockets, configuration, state, the cookie), so the
# caller's own session, if any, is neither seen nor touched. Works as root too.
#
#   sound_server_tools            fails (status 1, naming it) when a program is missing
#   sound_server_start DIR        starts everything; the environment then points at it
#   sound_server_restart          PipeWire and its two companions stopped and started again
#   sound_server_stop             all of it stopped
#   sound_server_pids             the servers' processes (a test may SIGSTOP them)
# The null sink is `$sound_sink`; its monitor `$sound_sink.monitor` carries what it plays.

sound_sink=mirtok-null
sound_server_pids=()
sound_bus_pid=

sound_server_tools() {
    local tool
    for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl parec pw-dump; do
        command -v "$tool" >/dev/null || {
            echo "$tool"
            return 1
        }
    done
}

sound_server_start() {
    sound_dir=$1
    mkdir -p "$sound_dir/run" "$sound_dir/home" "$sound_dir/config" "$sound_dir/state" \
        "$sound_dir/cache" "$sound_dir/data"
    chmod 700 "$sound_dir/run"
    # Every place a client or the servers look for sockets, settings or state.
    unset PULSE_SERVER PULSE_COOKIE PULSE_RUNTIME_PATH PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
    export XDG_RUNTIME_DIR=$sound_dir/run HOME=$sound_dir/home
    export XDG_CONFIG_HOME=$sound_dir/config XDG_STATE_HOME=$sound_dir/state
    export XDG_CACHE_HOME=$sound_dir/cache XDG_DATA_HOME=$sound_dir/data
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$sound_dir/run/bus
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
        --nosyslog >"$sound_dir/dbus.log" 2>&1 &
    sound_bus_pid=$!
    _sound_await "the session bus" test -S "$sound_dir/run/bus" || return 1
    _sound_servers_up
}

sound_server_restart() {
    _sound_servers_down
    _sound_servers_up
}

sound_server_stop() {
    _sound_servers_down
    [ -n "$sound_bus_pid" ] && kill "$sound_bus_pid" 2>/dev/null && wait "$sound_bus_pid" 2>/dev/null
    sound_bus_pid=
}

# _sound_await WHAT COMMAND...: runs COMMAND every 20 ms until it succeeds, for 10 s at most.
_sound_await() {
    local what=$1 deadline=$((${EPOCHREALTIME/./} / 1000 + 10000))
    shift
    until "$@" >/dev/null 2>&1; do
        if [ $((${EPOCHREALTIME/./} / 1000)) -ge "$deadline" ]; then
            echo "FAIL: $what did not come up in 10 s"
            tail -n 20 "$sound_dir"/*.log
            return 1
        fi
        sleep 0.02
    done
}

_sound_default_is_ours() {
    [ "$(pactl get-default-sink)" = "$sound_sink" ]
}

_sound_servers_up() {
    local program
    for program in pipewire wireplumber pipewire-pulse; do
        "$program" >>"$sound_dir/$program.log" 2>&1 &
        sound_server_pids+=($!)
        [ "$program" = pipewire ] &&
            { _sound_await "pipewire" test -S "$sound_dir/run/pipewire-0" || return 1; }
    done
    # Asked only once its socket is there: a client that comes first makes the runtime's pulse
    # folder itself, and pipewire-pulse then refuses to start ("File exists").
    _sound_await "pipewire-pulse's socket" test -S "$sound_dir/run/pulse/native" || return 1
    _sound_await "pipewire-pulse" pactl info || return 1
    pactl load-module module-null-sink sink_name="$sound_sink" rate=48000 channels=2 \
        sink_properties=device.description=Mirtok-test >/dev/null || {
        echo "FAIL: no null sink"
        return 1
    }
    # WirePlumber takes the choice and remembers it (under XDG_STATE_HOME).
    _sound_await "the null sink as the default" pactl set-default-sink "$sound_sink" || return 1
    _sound_await "the null sink as the default" _sound_default_is_ours
}

_sound_servers_down() {
    local pid
    for pid in "${sound_server_pids[@]}"; do
        kill "$pid" 2>/dev/null
        kill -CONT "$pid" 2>/dev/null # if a test stopped it
    done
    for pid in "${sound_server_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    sound_server_pids=()
    # The socket stays behind; the next pipewire must be seen to make its own.
    rm -f "$sound_dir/run/pipewire-0" "$sound_dir/run/pipewire-0.lock" "$sound_dir/run/pulse/native"
}
