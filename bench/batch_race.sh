#!/usr/bin/env bash
# Races `mirtok-solve --batch` against the same batch loop on the plain walk, on dealt
# requests of the levels shown as 6 to 8 (sent as 5 to 7), both fed the same file and
# writing to a file, round after round in turn. Checks that every reply agrees.
# Usage: bench/batch_race.sh [REQUESTS [ROUNDS [SEED]]]   (defaults 10000 7 1)
# MIRTOK_SOLVE=path races another build of mirtok-solve, an older one for instance.
set -euo pipefail
cd "$(dirname "$0")/.."
requests=${1:-10000}
rounds=${2:-7}
seed=${3:-1}

[ -f build/default/build.ninja ] || cmake --preset default >/dev/null
cmake --build --preset default --target mirtok-solve plain-walk-batch >/dev/null
solve=${MIRTOK_SOLVE:-build/default/tools/mirtok-solve/mirtok-solve}
plain=build/default/bench/plain-walk-batch

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The game's deal (nine swaps, each partner drawn from the whole row, then the total);
# every other request is a line request of a game under way.
awk -v n="$requests" -v seed="$seed" 'BEGIN {
    srand(seed)
    for (r = 0; r < n; r++) {
        for (i = 0; i < 9; i++) key[i] = i + 1
        for (i = 0; i < 9; i++) { j = int(rand() * 9); t = key[i]; key[i] = key[j]; key[j] = t }
        total = 30 + int(rand() * 6)
        level = 5 + r % 3
        line = key[0]
        for (i = 1; i < 9; i++) line = line "," key[i]
        if (r % 2 == 0) {
            print line "," total ",-1,," level
        } else {
            print line "," 1 + int(rand() * 34) "," int(rand() * 2) "," int(rand() * 3) "," level
        }
    }
}' >"$work/requests"

run() { # program, output file; prints the wall time in milliseconds
    local start=$EPOCHREALTIME
    "$@" <"$work/requests" >"$work/out"
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./}) / 1000))
}

game_times=() plain_times=() ratios=()
for ((round = 1; round <= rounds; round++)); do
    g=$(run "$solve" --batch)
    mv "$work/out" "$work/game"
    p=$(run "$plain")
    mv "$work/out" "$work/plain"
    cmp -s "$work/game" "$work/plain" || {
        echo "replies differ" >&2
        exit 1
    }
    game_times+=("$g") plain_times+=("$p") ratios+=("$(awk -v g="$g" -v p="$p" 'BEGIN { printf "%.2f", g / p }')")
    printf 'round %d: mirtok-solve --batch %d ms, plain walk %d ms, ratio %s\n' \
        "$round" "$g" "$p" "${ratios[-1]}"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'requests %d (levels 6 to 8 as shown), replies agree; median of %d rounds: mirtok-solve --batch %s ms, plain walk %s ms, ratio %s\n' \
    "$requests" "$rounds" "$(median "${game_times[@]}")" "$(median "${plain_times[@]}")" \
    "$(median "${ratios[@]}")"
