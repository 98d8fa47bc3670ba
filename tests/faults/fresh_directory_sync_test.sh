#!/usr/bin/env bash
# The first save into a data directory that does not exist yet must survive a power cut: each
# directory the game makes is synced into its parent, the file is synced before it is renamed
# into place, and the rename is synced into the store's directory. Watched with strace.
# Usage: fresh_directory_sync_test.sh GAME SHOT
set -u
game=$1
shot=$2
. "$(dirname "$0")/../harness/x11.sh"
need strace

start_display
expected sound-on --seed 7 --sound
data=$work/new/data # neither exists
# LeakSanitizer cannot work under ptrace; the other fault tests look for leaks.
launch MIRTOK_SEED=7 SDL_AUDIODRIVER=dummy "XDG_DATA_HOME=$data" "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0" -- \
    strace -f -qq -y -o "$work/trace" -e trace=mkdir,mkdirat,fsync,fdatasync,rename,renameat,renameat2 ||
    exit 1
click 419 356 # the sound toggle, which saves at once
await_picture sound-on "sound switched on"
close_game
[ "$(cat "$data/mirtok-calculator/mirtok.store" 2>/dev/null)" = $'mirtok-store 1\nsnd=1' ] ||
    fail "the store was not saved"

# One line per call that succeeded, without the pid: `mkdir DIR`, `sync PATH`, `rename TO`.
calls=$(sed -n -E \
    -e 's/^[0-9]+ +mkdir(at\(AT_FDCWD,)?\(?"([^"]*)".* = 0$/mkdir \2/p' \
    -e 's/^[0-9]+ +f(data)?sync\([0-9]+<([^>]*)>\) += 0$/sync \2/p' \
    -e 's/^[0-9]+ +rename(at2?\(AT_FDCWD, )?\(?"[^"]*", (AT_FDCWD, )?"([^"]*)".* = 0$/rename \3/p' \
    "$work/trace")
echo "$calls" | sed 's/^/  /'

store_dir=$data/mirtok-calculator
# Each step must come after the one before it; `order` holds the line numbers.
line_of() {
    grep -n -x -F -m1 "$1" <<<"$calls" | cut -d: -f1
}
last=0
for step in "mkdir $work/new" "sync $work" "mkdir $data" "sync $work/new" "mkdir $store_dir" "sync $data" \
    "rename $store_dir/mirtok.store" "sync $store_dir"; do
    at=$(awk -v from="$last" -v want="$step" 'NR > from && $0 == want { print NR; exit }' <<<"$calls")
    if [ -z "$at" ]; then
        fail "missing, or out of order: \"$step\""
        break
    fi
    last=$at
done
# The file itself, synced under its temporary name before the rename.
rename_at=$(line_of "rename $store_dir/mirtok.store")
head -n "$((${rename_at:-1} - 1))" <<<"$calls" | grep -q -x "sync $store_dir/\.mirtok\.store\.[A-Za-z0-9]\{6\}" ||
    fail "the file was not synced before its rename"

[ "$failures" = 0 ] || exit 1
echo "each directory made was synced into its parent, the file before its rename, the rename after"
