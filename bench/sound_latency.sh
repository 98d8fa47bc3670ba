#!/usr/bin/env bash
# Prints the time from a click on a key to its sound on a real sound server (PipeWire with
# pipewire-pulse, a null sink), through SDL's pipewire and pulseaudio drivers: the median,
# least and greatest of PRESSES presses each (10 unless given), measured by the sound test
# itself from the moment the button goes up to the sound's first sample arriving at the
# sink's monitor, and how closely the sounds heard match the game's own (the least
# correlation; below 0.95 a buffer was missed: a click). The sound test holds each press only
# to being heard within 2 s; the latency's bound is here: a press is to sound within 50 ms, so
# that it is heard as the key's own, and the script exits 1 when a median is over it. Run it
# on a quiet machine; the development build must exist.
#
#   bench/sound_latency.sh [PRESSES]
set -euo pipefail
cd "$(dirname "$0")/.."
presses=${1:-10}
build=build/default
bound_ms=50
over=0
for driver in pipewire pulseaudio; do
    out=$(bash tests/sound/sound_server_test.sh "$driver" "$build/linux/mirtok-calculator" \
        "$build/tests/sound/sound_probe" "$presses") || {
        echo "$out"
        exit 1
    }
    grep -E "press [0-9]+: sound" <<<"$out"
    figures=$(grep -E "press [0-9]+: sound" <<<"$out" |
        sed -E 's/.* sound (-?[0-9.]+) ms after.*correlation ([0-9.]+),.*/\1 \2/' |
        sort -g | awk '{ l[NR] = $1; if (NR == 1 || $2 < c) c = $2 } END {
            m = NR % 2 ? l[(NR + 1) / 2] : (l[NR / 2] + l[NR / 2 + 1]) / 2
            printf "%s %s %s %s %d\n", m, l[1], l[NR], c, NR }')
    read -r median least most correlation count <<<"$figures"
    echo "$driver: press to sound over $count presses: median $median ms (least $least, greatest $most), least correlation $correlation"
    awk -v m="$median" -v b="$bound_ms" 'BEGIN { exit !(m <= b) }' || {
        echo "$driver: the median is over the bound of $bound_ms ms"
        over=1
    }
done
exit "$over"
