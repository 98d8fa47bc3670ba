#!/usr/bin/env bash
# Prints the time from a click on a key to its sound on a real sound server (PipeWire with
# pipewire-pulse, a null sink), through SDL's pipewire and pulseaudio drivers: the median of
# PRESSES presses each (10 unless given), measured by the sound test itself from the moment
# the button goes up to the sound's first sample arriving at the sink's monitor. The
# development build must exist.
#
#   bench/sound_latency.sh [PRESSES]
set -euo pipefail
cd "$(dirname "$0")/.."
presses=${1:-10}
build=build/default
for driver in pipewire pulseaudio; do
    out=$(bash tests/sound/sound_server_test.sh "$driver" "$build/host/app/mirtok-calculator" \
        "$build/tests/sound/sound_probe" "$presses") || {
        echo "$out"
        exit 1
    }
    grep -E "press [0-9]+: sound|median" <<<"$out"
done
