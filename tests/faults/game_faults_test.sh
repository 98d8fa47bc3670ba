#!/usr/bin/env bash
# The real game under one fault at a time: it must start, show what mirtok-shot shows for the
# same deal, play on, end with 0 on the window manager's close, and keep whatever setting the
# fault left readable. Usage: game_faults_test.sh GAME SHOT CASE
#
# Each run: the first deal, the sound toggle clicked, a key pressed and answered, the close box;
# then a second run, which shows whether the setting the first one wrote could be kept.
#
# CASE            the fault                                            the second run starts with
# no-audio        SDL_AUDIODRIVER=nonexistent: no audio at all         sound on
# dummy-audio     SDL_AUDIODRIVER=dummy: a device that plays nothing   sound on
# garbage         the store file: a good start, then random bytes      sound on (rewritten whole)
# big-file        the store file: well-formed lines, 10 MB             sound on (rewritten whole)
# directory       a directory where the store file goes                sound off (left in place)
# home-is-file    XDG_CONFIG_HOME names a file                         sound off (left in place)
# home-under-file XDG_CONFIG_HOME lies under a file                    sound off (left in place)
# read-only       the game's settings directory is read-only, empty    sound off (nothing written)
# read-only-kept  the same, after a run of the game stored sound on    sound on (kept)
set -u
game=$1
shot=$2
case_name=$3
. "$(dirname "$0")/../harness/x11.sh"
. "$(dirname "$0")/../harness/stage.sh"

seed=7
key=("${key_x[1]}" "${key_y[1]}") # the middle key: row 1, column 1
toggle=("$sound_x" "$sound_y")
data=$work/data
store_dir=$data/mirtok-calculator
store=$store_dir/mirtok.store
audio=(SDL_AUDIODRIVER=dummy)
prefix=() # a command the game runs under, ending in exec
kept=     # what the fault leaves in place, to be found as it was
second=sound-on

# The states a run passes through, as mirtok-shot draws them (its settings start as on a
# first run). A stored "sound on" is clicked off first, so that both starts have a picture.
expected sound-off --seed $seed
expected sound-on --seed $seed --sound
expected pressed --seed $seed --sound --press 1,1 --frames 30
expected sound-on-off --seed $seed --sound --sound
expected sound-on-off-on --seed $seed --sound --sound --sound
expected on-off-on-pressed --seed $seed --sound --sound --sound --press 1,1 --frames 30

# play TAG START: one whole run; START names the picture the first deal must show.
play() {
    local tag=$1 start=$2 steps=()
    launch MIRTOK_SEED=$seed "${audio[@]}" "XDG_CONFIG_HOME=$data" "XDG_DATA_HOME=$work/none" ${prefix[@]+-- "${prefix[@]}"} ||
        return 1
    await_picture "$start" "$tag: the first deal" || {
        close_game
        return 1
    }
    if [ "$start" = sound-on ]; then
        click "${toggle[@]}"
        await_picture sound-on-off "$tag: sound clicked off"
        steps=(sound-on-off-on on-off-on-pressed)
    else
        steps=(sound-on pressed)
    fi
    click "${toggle[@]}"
    await_picture "${steps[0]}" "$tag: sound clicked on"
    click "${key[@]}"
    await_picture "${steps[1]}" "$tag: a key pressed and answered"
    alive || fail "$tag: the game died"
    close_game
}

# snapshot PATH: names, types, modes, inodes, times and contents of a tree.
snapshot() {
    find "$1" -printf '%P %y %m %i %T@ %C@\n' | sort
    find "$1" -type f -exec md5sum {} + | sort
}

# A read-only bind of the directory $0, seen by what follows alone.
bind_read_only='mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0"'

start_display
mkdir -p "$data"
case "$case_name" in
no-audio) audio=(SDL_AUDIODRIVER=nonexistent) ;;
dummy-audio) ;;
garbage)
    mkdir "$store_dir"
    # A good start, so that a reader taking what it can of a file would show sound on.
    { printf 'mirtok-store 1\nsnd=1\n'; head -c 4096 /dev/urandom; } >"$store"
    ;;
big-file)
    mkdir "$store_dir"
    { printf 'mirtok-store 1\nsnd=1\n'; yes 'calclevel=5' | head -c $((10 * 1024 * 1024)); } >"$store"
    ;;
directory)
    mkdir -p "$store/inside"
    kept=$store # its parent sees a write's temporary file come and go
    second=sound-off
    ;;
home-is-file)
    rmdir "$data"
    echo "not a directory" >"$data"
    kept=$data
    second=sound-off
    ;;
home-under-file)
    echo "not a directory" >"$work/file"
    data=$work/file/data
    kept=$work/file
    second=sound-off
    ;;
read-only | read-only-kept)
    mkdir -m 0700 "$store_dir"
    if [ "$case_name" = read-only-kept ]; then
        play before sound-off || exit 1 # the game itself stores sound on, before the fault
        kept=$store_dir
    else
        second=sound-off
    fi
    if [ "$(id -u)" = 0 ]; then
        # Root writes through any mode bits; a read-only bind in a mount namespace of the
        # game's own stops it, and leaves nothing mounted behind.
        if ! unshare -m sh -c "$bind_read_only"' && ! touch "$0/probe"' "$store_dir" 2>/dev/null; then
            echo "SKIP: root without the right to mount: nothing can make the directory read-only"
            exit 77
        fi
        prefix=(unshare -m sh -c "$bind_read_only"' && exec "$@"' "$store_dir")
    else
        chmod 0500 "$store_dir"
        if touch "$store_dir/probe" 2>/dev/null; then
            echo "FAIL: chmod 0500 did not stop writes"
            exit 1
        fi
    fi
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
[ -z "$kept" ] || before=$(snapshot "$kept")

first=sound-off
[ "$case_name" = read-only-kept ] && first=sound-on
play fault "$first"
case "$case_name" in
no-audio)
    grep -qx 'mirtok-calculator: playing without sound: .*' "$work/game.err" ||
        fail "no line saying that the game plays without sound"
    ;;
esac
[ "$(wc -l <"$work/game.err")" -le 1 ] || fail "more than one line on stderr:"$'\n'"$(cat "$work/game.err")"

if launch MIRTOK_SEED=$seed "${audio[@]}" "XDG_CONFIG_HOME=$data" "XDG_DATA_HOME=$work/none" ${prefix[@]+-- "${prefix[@]}"}; then
    await_picture "$second" "the next run's first deal"
    close_game
fi

if [ -n "$kept" ]; then
    after=$(snapshot "$kept")
    [ "$before" = "$after" ] || fail "$kept changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
fi
case "$case_name" in
read-only)
    [ -z "$(ls -A "$store_dir")" ] || fail "written into the read-only directory: $(ls -A "$store_dir")"
    ;;
directory)
    [ "$(ls -A "$store_dir")" = mirtok.store ] || fail "left behind: $(ls -A "$store_dir")"
    ;;
garbage | big-file)
    [ "$(cat "$store")" = $'mirtok-store 1\nsnd=1' ] || fail "the store was not rewritten whole: $(head -c 100 "$store")"
    ;;
esac

[ "$failures" = 0 ] || exit 1
echo "$case_name: the game started, played on and closed with 0; the settings are as expected"
