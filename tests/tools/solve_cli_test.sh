#!/usr/bin/env bash
# Checks mirtok-solve from the outside: its output formats, exit codes and bench signature.
set -u
solve=$1
version=$2  # the project version the build was made with
failures=0

expect() { # description, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}
status() { "$@" >/dev/null 2>&1; echo $?; }

expect "one text" "drow=0 dcol=2 dres=2" "$("$solve" 3,7,1,9,4,6,8,2,5,33,-1,,2)"
expect "empty text" "drow=0 dcol=0 dres=1" "$("$solve" '')"
expect "text after --" "drow=0 dcol=0 dres=1" "$("$solve" -- --5,7)"
expect "non-ASCII text" "drow=0 dcol=0 dres=1" "$("$solve" 'é,ü')"

batch_in=$'3,7,1,9,4,6,8,2,5,33,-1,,2\n\n7,2,9,4,1,6,3,8,5,9,0,1,0\r\nnot a request\n'
expect "batch" $'0 2 2\n0 0 1\n2 1 1\n0 0 1' "$(printf '%s' "$batch_in" | "$solve" --batch)"
expect "batch last line without a line end" "2 1 1" "$(printf '7,2,9,4,1,6,3,8,5,9,0,1,0\r' | "$solve" --batch)"
long_line=$(head -c 100000 /dev/zero | tr '\0' '9')
expect "batch of a 100000-byte line" "1" "$(printf '%s\n' "$long_line" | "$solve" --batch | wc -l)"

# A program that waits for each answer before it sends the next request gets it at once.
coproc SOLVER { "$solve" --batch; }
printf '%s\n' 7,2,9,4,1,6,3,8,5,9,0,1,0 >&"${SOLVER[1]}"
read -r -t 10 first_reply <&"${SOLVER[0]}"
printf '%s\n' 3,7,1,9,4,6,8,2,5,33,-1,,2 >&"${SOLVER[1]}"
read -r -t 10 second_reply <&"${SOLVER[0]}"
exec {SOLVER[1]}>&-
wait "$SOLVER_PID"
expect "batch answers while its input stays open" "2 1 1|0 2 2" "${first_reply:-}|${second_reply:-}"

explain=$("$solve" --explain 7,2,9,4,1,6,3,8,5,33,-1,,7)
expect "explain lists nine candidates" "9" "$(grep -c '^  key' <<<"$explain")"
expect "explain reply" "reply: drow=0 dcol=1 dres=2 (Undecided), 15488 calls in all" "$(tail -n 1 <<<"$explain")"
expect "explain a 2" "  key (0,1) value 2: Undecided, 5583 calls" "$(sed -n 3p <<<"$explain")"

# The total of calls is the search's signature: it changes only when what the search does
# changes. Update it deliberately, never to make this pass.
bench=$("$solve" bench)
expect "bench signature" "bench: requests 720, calls 2197488," "$(tail -n 1 <<<"$bench" | grep -o '^bench: requests [0-9]*, calls [0-9]*,')"
expect "bench lists every level" "9" "$(grep -c '^level ' <<<"$bench")"

expect "help" "0" "$(status "$solve" --help)"
expect "version" "mirtok-solve $version" "$("$solve" --version)"
expect "no arguments" "2" "$(status "$solve")"
expect "unknown option" "2" "$(status "$solve" --frobnicate)"
expect "two texts" "2" "$(status "$solve" 1,2 3,4)"
expect "explain without text" "2" "$(status "$solve" --explain)"
expect "bench with extra" "2" "$(status "$solve" bench 1)"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mirtok-solve: all checks passed"
