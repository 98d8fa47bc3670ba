#!/usr/bin/env bash
# mirtok-solve --batch under Wine: the replies byte for byte (binary mode: "\n", never
# "\r\n"), and each answered at once while the input stays open (no poll on Windows).
# Usage: solve_batch_test.sh RUN SOLVE.EXE    (RUN: the build's Wine runner)
set -u
run=$1
solve=$2
failures=0
expect() { # description, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

batch_in=$'3,7,1,9,4,6,8,2,5,33,-1,,2\n\n7,2,9,4,1,6,3,8,5,9,0,1,0\r\nnot a request\n'
expect "batch bytes" "$(printf '0 2 2\n0 0 1\n2 1 1\n0 0 1\n' | od -An -tx1)" \
    "$(printf '%s' "$batch_in" | "$run" "$solve" --batch | od -An -tx1)"

coproc SOLVER { "$run" "$solve" --batch; }
printf '%s\n' 7,2,9,4,1,6,3,8,5,9,0,1,0 >&"${SOLVER[1]}"
read -r -t 30 first_reply <&"${SOLVER[0]}"
printf '%s\n' 3,7,1,9,4,6,8,2,5,33,-1,,2 >&"${SOLVER[1]}"
read -r -t 30 second_reply <&"${SOLVER[0]}"
exec {SOLVER[1]}>&-
wait "$SOLVER_PID"
expect "batch answers while its input stays open" "2 1 1|0 2 2" "${first_reply:-}|${second_reply:-}"

[ "$failures" = 0 ] || exit 1
echo "solve --batch: all checks passed"
