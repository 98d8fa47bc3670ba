#!/usr/bin/env bash
# The settings moved from the data directory, where earlier releases kept them, to the
# configuration directory: the real game finds a store at the old place only, at the new place
# only, at both, or an old one it cannot read, and no player loses a setting.
# Usage: settings_move_test.sh GAME SHOT CASE
#
# CASE            the stores before the run          the run starts with  and leaves
# old-only        old: sound on, level 7             sound on, level 7    the new one, a copy
# new-only        new: sound on                      sound on             no old one
# both            old: sound on, level 7; new: off   sound off, level 3   both as they were
# old-unreadable  old: sound on, level 7, mode 000   sound off, level 3   no new one until a click
set -u
game=$1
shot=$2
case_name=$3
. "$(dirname "$0")/../harness/x11.sh"
. "$(dirname "$0")/../harness/stage.sh"

seed=7
toggle=("$sound_x" "$sound_y")
old=$work/data/mirtok-calculator
new=$work/config/mirtok-calculator
kept=$'mirtok-store 1\ncalclevel=6\nsnd=1'
prefix=()

expected sound-off --seed $seed
expected sound-on --seed $seed --sound
expected level-7 --seed $seed --sound --button level --button level --button level --button level

store() { # store DIR TEXT
    mkdir -p "$1"
    printf '%s\n' "$2" >"$1/mirtok.store"
}
state() { # state FILE: its mode and bytes, or "none"
    [ -e "$1" ] && echo "$(stat -c %a "$1") $(md5sum <"$1")" || echo none
}
run() { # run START [AFTER]: the first deal must show START; AFTER, if given, a click of the toggle
    launch MIRTOK_SEED=$seed SDL_AUDIODRIVER=dummy "XDG_CONFIG_HOME=$work/config" \
        "XDG_DATA_HOME=$work/data" ${prefix[@]+-- "${prefix[@]}"} || return 1
    await_picture "$1" "$case_name: the first deal"
    if [ -n "${2:-}" ]; then
        click "${toggle[@]}"
        await_picture "$2" "$case_name: the sound toggle clicked"
    fi
    close_game
}

start_display
case "$case_name" in
old-only)
    store "$old" "$kept"
    before=$(state "$old/mirtok.store")
    run level-7
    [ "$(cat "$new/mirtok.store" 2>/dev/null)" = "$kept" ] ||
        fail "the new store is not the old one: $(cat "$new/mirtok.store" 2>&1)"
    [ "$(state "$old/mirtok.store")" = "$before" ] || fail "the old store changed"
    # Taken over once: what the old place holds from now on counts no more.
    store "$old" $'mirtok-store 1\nsnd=0'
    run level-7
    ;;
new-only)
    store "$new" $'mirtok-store 1\nsnd=1'
    run sound-on
    [ ! -e "$work/data" ] || fail "the game wrote into the old place: $(find "$work/data")"
    ;;
both)
    store "$old" "$kept"
    store "$new" $'mirtok-store 1\nsnd=0'
    before="$(state "$old/mirtok.store") $(state "$new/mirtok.store")"
    run sound-off
    [ "$(state "$old/mirtok.store") $(state "$new/mirtok.store")" = "$before" ] ||
        fail "a store changed with nothing clicked"
    ;;
old-unreadable)
    store "$old" "$kept"
    chmod 000 "$old/mirtok.store"
    if [ "$(id -u)" = 0 ]; then
        # Root reads through any mode: the game runs as nobody, in a tree nobody may use.
        chmod 0711 "$work"
        mkdir -p "$work/config"
        chown -R 65534:65534 "$work/config" "$work/data"
        prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    before=$(state "$old/mirtok.store")
    launch MIRTOK_SEED=$seed SDL_AUDIODRIVER=dummy "XDG_CONFIG_HOME=$work/config" \
        "XDG_DATA_HOME=$work/data" ${prefix[@]+-- "${prefix[@]}"} || exit 1
    await_picture sound-off "$case_name: the first deal"
    [ ! -e "$new/mirtok.store" ] || fail "a new store was written from an old one that cannot be read"
    click "${toggle[@]}"
    await_picture sound-on "$case_name: the sound toggle clicked"
    close_game
    [ "$(cat "$new/mirtok.store" 2>/dev/null)" = $'mirtok-store 1\nsnd=1' ] ||
        fail "the click was not stored at the new place: $(cat "$new/mirtok.store" 2>&1)"
    [ "$(state "$old/mirtok.store")" = "$before" ] || fail "the old store changed"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

[ "$failures" = 0 ] || exit 1
echo "$case_name: the settings were found where the player left them"
