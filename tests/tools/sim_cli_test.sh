#!/usr/bin/env bash
# Soaks the whole game flow through mirtok-sim and checks what it reports.
set -u
sim=$1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

out=$("$sim" --games 300 --seed 11) || fail "mirtok-sim exited $?"
[ "$(grep -c '^level [1-9]: games 300, human wins [0-9]*, computer wins [0-9]*, loss announced [0-9]*$' <<<"$out")" = 9 ] ||
    fail "expected nine level lines, got:"$'\n'"$out"
grep -q '^total: games 2700, computer moves [0-9]*, time [0-9.]* s$' <<<"$out" || fail "summary line: $(tail -n 1 <<<"$out")"
while read -r _ level _ games _ _ human _ _ computer _ _ _; do
    [ $((${human%,} + ${computer%,})) = "${games%,}" ] || fail "level $level: wins do not add up"
done < <(grep '^level' <<<"$out")

again=$("$sim" --games 300 --seed 11)
[ "$(grep '^level' <<<"$out")" = "$(grep '^level' <<<"$again")" ] || fail "the same seed gave another table"

wins() { sed -n "s/^level $1: games [0-9]*, human wins \([0-9]*\),.*/\1/p" <<<"$out"; }
[ "$(wins 1)" -gt "$(wins 7)" ] || fail "level 7 is not stronger than level 1: $(wins 1) vs $(wins 7)"

"$sim" --games 0 >/dev/null 2>&1; [ $? = 2 ] || fail "--games 0 is bad usage"
"$sim" --seed x >/dev/null 2>&1; [ $? = 2 ] || fail "--seed x is bad usage"
"$sim" --games >/dev/null 2>&1; [ $? = 2 ] || fail "--games without a value is bad usage"
"$sim" --help >/dev/null || fail "--help"

[ "$failures" = 0 ] || exit 1
echo "mirtok-sim: all checks passed"
