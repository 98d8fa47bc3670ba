# shellcheck shell=bash
# Built things kept outside the clone, so that a fresh clone (CI's) does not build them again:
# each entry is a folder under ${XDG_CACHE_HOME:-$HOME/.cache}/mirtok-calculator/ named by a key
# that covers everything its content depends on.
#
#   source scripts/lib/cache.sh
#   entry=$(mirtok_cache_ensure KEY BUILDER [ARG...])
#
# mirtok_cache_ensure prints the entry's folder. When no whole entry is there it runs
# `BUILDER ARG... OUT`, OUT being a fresh empty folder beside the entry, with its standard
# output sent to standard error; once the builder succeeded it records what OUT holds and
# renames OUT into place, so an entry is there whole or not at all. An entry whose record is
# missing (a partial one) or no longer matches its files (a broken one) is built again.
# Callers with the same key wait for each other; the second finds the first one's entry. A
# failed builder leaves no entry and its status is returned. The builder runs in a subshell,
# where an exit ends the build; bash does not apply set -e there (the call is tested), so it
# stops at its first failure itself. What it writes must not depend on OUT's name: the folder
# is renamed afterwards.
#
# MIRTOK_CACHE_DIR overrides the cache's folder (the tests use it).

mirtok_cache_root() {
    echo "${MIRTOK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mirtok-calculator}"
}

# The record of a whole entry: the checksum of every file it holds and the target of every
# link, so that a truncated, missing or changed file shows.
mirtok_cache_manifest=.mirtok-cache-entry

_mirtok_cache_record() {
    (
        cd "$1" &&
            find . -type f ! -name "$mirtok_cache_manifest*" -print0 | LC_ALL=C sort -z |
            xargs -0r sha256sum &&
            find . -type l -printf 'link %p -> %l\n' | LC_ALL=C sort
    )
}

# mirtok_cache_whole DIR: whether DIR is an entry whose files are as recorded.
mirtok_cache_whole() {
    [ -f "$1/$mirtok_cache_manifest" ] &&
        cmp -s "$1/$mirtok_cache_manifest" <(_mirtok_cache_record "$1")
}

mirtok_cache_ensure() {
    local key=$1
    shift
    case $key in
        "" | .* | */* | *[!A-Za-z0-9._-]*)
            echo "cache: \"$key\" is no key (letters, digits, . _ -, one folder)" >&2
            return 2
            ;;
    esac
    local root entry
    root=$(mirtok_cache_root)
    entry=$root/$key
    mkdir -p "$root" || return
    if mirtok_cache_whole "$entry"; then
        echo "$entry"
        return 0
    fi
    (
        # The lock goes with this subshell: it is released however the build ends.
        exec 9>>"$root/.$key.lock"
        if ! flock -n 9; then
            echo "cache: waiting for another build of $key" >&2
            flock 9
        fi
        if mirtok_cache_whole "$entry"; then
            echo "$entry"
            exit 0
        fi
        # Whoever held the lock before and left these was stopped halfway.
        rm -rf "$root/.$key".tmp.* "$root/.$key".old.*
        if [ -e "$entry" ]; then
            echo "cache: $key is incomplete or damaged; building it again" >&2
            mv -T "$entry" "$(mktemp -u "$root/.$key.old.XXXXXX")"
            rm -rf "$root/.$key".old.*
        fi
        local out status=0
        out=$(mktemp -d "$root/.$key.tmp.XXXXXX")
        ("$@" "$out") >&2 || status=$?
        if [ "$status" -ne 0 ]; then
            rm -rf "$out"
            echo "cache: building $key failed (status $status)" >&2
            exit "$status"
        fi
        _mirtok_cache_record "$out" >"$out/$mirtok_cache_manifest.new" &&
            mv "$out/$mirtok_cache_manifest.new" "$out/$mirtok_cache_manifest" &&
            mv -T "$out" "$entry" || {
            rm -rf "$out"
            echo "cache: could not put $key in place" >&2
            exit 1
        }
        echo "$entry"
    )
}
