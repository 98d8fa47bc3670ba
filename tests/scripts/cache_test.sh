#!/usr/bin/env bash
# scripts/lib/cache.sh against a builder of a few files: an entry is built once and then found;
# a partial or damaged one is built again; a failed or killed build leaves nothing in place;
# two callers of one key at once build it once, and nothing shows until the entry is whole.
# Usage: cache_test.sh CACHE_SH
set -u
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-cache.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export MIRTOK_CACHE_DIR=$work/cache

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# wait_for WHAT COMMAND...: until COMMAND succeeds, for at most 30 s.
wait_for() {
    local what=$1 deadline=$((SECONDS + 30))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || {
            fail "$what never happened"
            return 1
        }
        sleep 0.05
    done
}

# The builder: a file, one in a subfolder, a link; each call is counted. With $work/hold it
# stops after the first file until $work/go exists; with $work/break it fails after it.
cat >"$work/builder" <<EOF
#!/bin/bash
set -e
echo call >>"$work/calls"
echo one >"\$1/a.txt"
if [ -e "$work/hold" ]; then
    : >"$work/started"
    until [ -e "$work/go" ]; do sleep 0.05; done
fi
[ ! -e "$work/break" ] || exit 3
mkdir "\$1/sub"
head -c 4096 /dev/zero >"\$1/sub/b.bin"
ln -s a.txt "\$1/link"
EOF
chmod +x "$work/builder"
calls() { if [ -e "$work/calls" ]; then wc -l <"$work/calls"; else echo 0; fi; }
entry=$MIRTOK_CACHE_DIR/libs-1
leftovers() { find "$MIRTOK_CACHE_DIR" -mindepth 1 -maxdepth 1 -name '.libs-1.*' ! -name '*.lock'; }
reset() { rm -rf "$MIRTOK_CACHE_DIR" "$work/calls" "$work/hold" "$work/go" "$work/started" "$work/break"; }

# --- Built once, then found -------------------------------------------------------------------
reset
got=$(mirtok_cache_ensure libs-1 "$work/builder") || fail "the first build failed"
[ "$got" = "$entry" ] || fail "the entry is \"$got\", not $entry"
[ "$(cat "$entry/a.txt" 2>/dev/null)" = one ] && [ -s "$entry/sub/b.bin" ] && [ -L "$entry/link" ] ||
    fail "the entry does not hold what the builder wrote"
got=$(mirtok_cache_ensure libs-1 "$work/builder") || fail "the second call failed"
[ "$got" = "$entry" ] && [ "$(calls)" = 1 ] || fail "a whole entry was built again ($(calls) builds)"
[ -z "$(leftovers)" ] || fail "a build left $(leftovers)"

# --- A partial or damaged entry is built again ------------------------------------------------
damages=(
    "no record|rm $entry/.mirtok-cache-entry"
    "a file cut short|truncate -s 100 $entry/sub/b.bin"
    "a file missing|rm $entry/a.txt"
    "a file changed|echo two >$entry/a.txt"
    "a link changed|ln -sfn sub $entry/link"
    "the entry a file|rm -rf $entry && touch $entry"
)
for case in "${damages[@]}"; do
    name=${case%%|*}
    reset
    mirtok_cache_ensure libs-1 "$work/builder" >/dev/null
    bash -c "${case#*|}"
    mirtok_cache_whole "$entry" && fail "$name: the entry counts as whole"
    got=$(mirtok_cache_ensure libs-1 "$work/builder" 2>"$work/err") || fail "$name: the rebuild failed"
    [ "$(calls)" = 2 ] || fail "$name: built $(calls) times, not 2"
    mirtok_cache_whole "$entry" && [ "$(cat "$entry/a.txt")" = one ] || fail "$name: not rebuilt whole"
    grep -q "building it again" "$work/err" || fail "$name: the rebuild was not said"
    [ -z "$(leftovers)" ] || fail "$name: the rebuild left $(leftovers)"
done

# --- A failed or killed build leaves nothing in place -----------------------------------------
reset
touch "$work/break"
mirtok_cache_ensure libs-1 "$work/builder" >/dev/null 2>&1
status=$?
[ "$status" = 3 ] || fail "a failed build returned $status, not the builder's 3"
[ ! -e "$entry" ] && [ -z "$(leftovers)" ] || fail "a failed build left $(ls -A "$MIRTOK_CACHE_DIR")"

reset
touch "$work/hold"
# In a process group of its own, killed whole as Ctrl-C or a CI timeout would: the builder
# holds the lock too, so that nobody clears its folder while it still writes.
set -m
mirtok_cache_ensure libs-1 "$work/builder" >/dev/null 2>&1 &
pid=$!
set +m
pids+=("$pid")
wait_for "the held build's start" test -e "$work/started"
kill -KILL -- "-$pid"
wait "$pid" 2>/dev/null
[ ! -e "$entry" ] || fail "a killed build left an entry in place"
rm "$work/hold"
got=$(mirtok_cache_ensure libs-1 "$work/builder") && mirtok_cache_whole "$got" ||
    fail "no whole entry after a killed build"
[ -z "$(leftovers)" ] || fail "the killed build's $(leftovers) stayed"

# --- Two callers at once ----------------------------------------------------------------------
reset
touch "$work/hold"
mirtok_cache_ensure libs-1 "$work/builder" >"$work/first" 2>"$work/first.err" &
first=$!
pids+=("$first")
wait_for "the first caller's build" test -e "$work/started"
mirtok_cache_ensure libs-1 "$work/builder" >"$work/second" 2>"$work/second.err" &
second=$!
pids+=("$second")
wait_for "the second caller's wait" grep -qs "waiting for another build" "$work/second.err"
[ ! -e "$entry" ] || fail "the entry showed while it was being built"
touch "$work/go"
wait "$first" || fail "the first caller failed: $(cat "$work/first.err")"
wait "$second" || fail "the second caller failed: $(cat "$work/second.err")"
[ "$(cat "$work/first")" = "$entry" ] && [ "$(cat "$work/second")" = "$entry" ] ||
    fail "the callers got \"$(cat "$work/first")\" and \"$(cat "$work/second")\""
[ "$(calls)" = 1 ] || fail "two callers built $(calls) times"
mirtok_cache_whole "$entry" || fail "the entry two callers made is not whole"

# --- Keys that name no single folder ----------------------------------------------------------
for key in "" ../up a/b .hidden "with space"; do
    mirtok_cache_ensure "$key" "$work/builder" >/dev/null 2>&1 && fail "the key \"$key\" was taken"
done

[ "$failures" -eq 0 ] && echo "cache: all cases passed"
[ "$failures" -eq 0 ]
