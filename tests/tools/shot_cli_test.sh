#!/usr/bin/env bash
# Checks mirtok-shot from the outside: a step the game refuses fails the run with one line
# naming it and leaves no picture, since the window's tests compare against these pictures.
# A script error takes the same road; no command line can raise one, so none is tried here.
set -u
shot=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    printf 'FAIL %s\n' "$1"
    failures=$((failures + 1))
}

# refused DESCRIPTION EXPECTED-LINE ARGS...
refused() {
    local description=$1 line=$2
    shift 2
    "$shot" "$@" "$work/out.png" 2>"$work/err"
    local status=$?
    [ "$status" -eq 1 ] || fail "$description: exit status $status, not 1"
    [ ! -e "$work/out.png" ] || fail "$description: a picture was written"
    [ "$(cat "$work/err")" = "$line" ] || fail "$description: said \"$(cat "$work/err")\""
    rm -f "$work/out.png"
}

# Seed 5 opens with 0,0; the computer answers in column 0, so 2,2 lies off every line open.
refused "a press off the line" \
    "mirtok-shot: step 2 (--press 2,2): the game refused the press; no picture written" \
    --seed 5 --press 0,0 --press 2,2 --press 1,1
won=(--seed 1 --button level --button level --button level --button level --button level
    --button level --button level --press 0,0 --press 1,0 --press 1,0 --press 1,1 --press 2,0
    --press 1,0)
refused "a press after the game is won" \
    "mirtok-shot: step 14 (--press 0,0): the game refused the press; no picture written" \
    "${won[@]}" --press 0,0

refused "a button the help panel hides" \
    "mirtok-shot: step 2 (--button level): the game did nothing with it; no picture written" \
    --seed 5 --button help --button level
refused "Comp. begins after the first press" \
    "mirtok-shot: step 2 (--button comp-begins): the game did nothing with it; no picture written" \
    --seed 5 --press 0,0 --button comp-begins
refused "Enter while the help is closed" \
    "mirtok-shot: step 1 (--key 13): the game did nothing with it; no picture written" \
    --seed 5 --key 13
refused "a click on bare paper" \
    "mirtok-shot: step 1 (--click 5,5): the game did nothing with it; no picture written" \
    --seed 5 --click 5,5

"$shot" "${won[@]}" --frames 30 "$work/won.png" 2>"$work/err" || fail "a won game: exit status $?"
[ -s "$work/won.png" ] || fail "a won game: no picture"
[ ! -s "$work/err" ] || fail "a won game: said \"$(cat "$work/err")\""

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mirtok-shot: all checks passed"
