# shellcheck shell=bash
# Debian's source packages, for the libraries the browser and Windows builds make from the very
# versions the desktop build links.
#
#   source scripts/lib/debian-sources.sh
#   debian_source_version VAR DEVPKG SRCPKG UPSTREAM   # sets VAR, or exits
#   debian_source_fetch SRCPKG VERSION                 # into the current folder
#
# A version is the one of DEVPKG installed for the desktop build, or else the newest SRCPKG
# the archive offers; it must be of UPSTREAM, the version the patches are written for. Sources
# come through apt lists of the caller's own, made from a copy of the system's apt sources at
# the first need (no host name lives in the repo) and removed when the script ends, so that
# builds running side by side never share apt's state. Callers set `say` (one line of
# progress) and, for apt's output, DEBIAN_SOURCES_LOG.

_debian_sources_options=() # apt's, for the private lists once they are made

_debian_sources_apt() {
    apt-get "${_debian_sources_options[@]}" -o APT::Sandbox::User=root "$@"
}

_debian_sources_cache() {
    apt-cache "${_debian_sources_options[@]}" "$@"
}

# The private lists, made once a script (their folder goes with the shell that made them: call
# debian_source_version first in the script itself, not in a subshell). Called where set -e
# may not hold: every failure returns.
_debian_sources_ready() {
    [ ${#_debian_sources_options[@]} -eq 0 ] || return 0
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-apt.XXXXXX") || return
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$dir'" EXIT
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial" || return
    local f n=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$dir/sources.list.d/$(basename "$f")" || return
        n=$((n + 1))
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' \
            >"$dir/sources.list.d/$(basename "$f" .list)-src.list" || true
        n=$((n + 1))
    done
    [ "$n" -gt 0 ] || {
        echo "no apt sources in /etc/apt to copy" >&2
        return 1
    }
    _debian_sources_options=(-o Dir::Etc::SourceParts="$dir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache")
    say "updating a private list of Debian's source packages"
    _debian_sources_apt update -q >>"${DEBIAN_SOURCES_LOG:-/dev/null}" 2>&1 || {
        echo "apt-get update of the source lists failed${DEBIAN_SOURCES_LOG:+ (log: $DEBIAN_SOURCES_LOG)}" >&2
        return 1
    }
}

debian_source_version() {
    local var=$1 devpkg=$2 srcpkg=$3 upstream=$4 v
    v=$(dpkg-query -W -f='${Version}' "$devpkg" 2>/dev/null || true)
    if [ -z "$v" ]; then
        _debian_sources_ready || exit 1
        v=$(_debian_sources_cache showsrc "$srcpkg" | sed -n 's/^Version: //p' | sort -V | tail -1)
    fi
    case $v in "$upstream"*) ;; *)
        echo "$srcpkg ${v:-(none)} is not the $upstream the patches are written for" >&2
        exit 1
        ;;
    esac
    printf -v "$var" %s "$v"
}

# Fails (returns) with apt's output on standard error, but for pixman, whose Debian diff is
# missing from the archive: its upstream tarball is all it needs.
debian_source_fetch() {
    local srcpkg=$1 version=$2 out
    _debian_sources_ready || return
    say "fetching $srcpkg $version"
    out=$(_debian_sources_apt source --download-only -q "$srcpkg=$version" 2>&1) && return 0
    if [ "$srcpkg" = pixman ] && ls pixman_"${version%%-*}".orig.tar.* >/dev/null 2>&1; then
        say "pixman's Debian diff is missing from the archive: building its upstream tarball"
        return 0
    fi
    echo "$out" >&2
    return 1
}
