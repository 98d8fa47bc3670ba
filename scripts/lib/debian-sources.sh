# shellcheck shell=bash
# Debian's source packages, for the libraries the browser and Windows builds make: those of one
# named release, bookworm, whatever release the host runs, so that a page or a Windows program
# built anywhere holds the same versions, the ones the patches are written for.
#
#   source scripts/lib/debian-sources.sh
#   debian_source_version VAR SRCPKG UPSTREAM   # sets VAR and says it, or exits
#   debian_source_fetch SRCPKG VERSION          # into the current folder
#
# A version is the newest SRCPKG the release offers (its security and stable updates
# included); it must be of UPSTREAM. Sources come through apt lists of the caller's own, made
# at the first need from the Debian mirrors of the system's apt sources, given the release by
# name (no host name lives in the repo), and removed when the script ends, so that builds
# running side by side never share apt's state. Callers set `say` (one line of progress) and,
# for apt's output, DEBIAN_SOURCES_LOG.

debian_sources_release=bookworm

_debian_sources_options=() # apt's, for the private lists once they are made

_debian_sources_apt() {
    apt-get "${_debian_sources_options[@]}" -o APT::Sandbox::User=root "$@"
}

_debian_sources_cache() {
    apt-cache "${_debian_sources_options[@]}" "$@"
}

# debian_apt_sources DIR RELEASE TYPE: the host's Debian mirrors, from its apt sources (both
# formats), as entries of TYPE (deb or deb-src) in DIR for RELEASE: its own suite, -updates and
# -security where the host has them. Other suites (backports, proposed updates) and other
# archives are left out. Prints how many files it wrote.
debian_apt_sources() {
    local dir=$1 release=$2 type=$3 host f n=0
    host=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
    local map=(-v host="$host" -v release="$release" -v type="$type")
    local suite_fn='
        function suite(s,    base, rest) {
            base = s; rest = ""
            if (match(s, /-(updates|security)$/)) {
                base = substr(s, 1, RSTART - 1); rest = substr(s, RSTART)
            } else if (s ~ /-/)
                return ""
            if (base == host || base == release || base ~ /^(old)*stable$/)
                return release rest
            return ""
        }'
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        # deb822: a stanza a paragraph, a field continued on lines that start with a space.
        awk "${map[@]}" "$suite_fn"'
            BEGIN { RS = ""; FS = "\n" }
            {
                out = ""; suites = ""; types = 0; enabled = 1; keep = 1
                for (i = 1; i <= NF; i++) {
                    line = $i
                    if (line ~ /^#/) continue
                    if (line ~ /^[ \t]/) { if (keep) out = out line "\n"; continue }
                    keep = 1
                    name = tolower(line); sub(/:.*/, "", name)
                    value = line; sub(/^[^:]*:[ \t]*/, "", value)
                    if (name == "types") { types = (" " value " ") ~ / deb /; keep = 0 }
                    else if (name == "suites") {
                        n = split(value, list, /[ \t]+/)
                        for (j = 1; j <= n; j++)
                            if ((m = suite(list[j])) != "") suites = suites " " m
                        keep = 0
                    } else if (name == "enabled") { enabled = tolower(value) != "no"; keep = 0 }
                    else out = out line "\n"
                }
                if (types && enabled && suites != "")
                    printf "Types: %s\nSuites:%s\n%s\n", type, suites, out
            }' "$f" >"$dir/$(basename "$f")" || return
        if [ -s "$dir/$(basename "$f")" ]; then n=$((n + 1)); else rm "$dir/$(basename "$f")"; fi
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        # deb [OPTIONS] URI SUITE COMPONENT...
        awk "${map[@]}" "$suite_fn"'
            $1 != "deb" { next }
            {
                i = 2; options = ""
                if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) options = options $(i++) " "; options = options $(i++) " " }
                if ((m = suite($(i + 1))) == "") next
                line = type " " options $i " " m
                for (j = i + 2; j <= NF; j++) line = line " " $j
                print line
            }' "$f" >"$dir/$(basename "$f" .list)-mirtok.list" || return
        if [ -s "$dir/$(basename "$f" .list)-mirtok.list" ]; then n=$((n + 1)); else rm "$dir/$(basename "$f" .list)-mirtok.list"; fi
    done
    echo "$n"
}

# debian_mirror: the address of the host's Debian archive (the first of its apt sources' Debian
# mirrors, security's aside), for debootstrap.
debian_mirror() {
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-apt.XXXXXX") || return
    # A release of no name: its own suite is "-" alone.
    debian_apt_sources "$dir" - deb >/dev/null && {
        cat "$dir"/*.sources 2>/dev/null | awk 'BEGIN { RS = "" }
            /Suites:[^\n]* -( |\n|$)/ { if (match($0, /URIs:[ \t]*[^ \t\n]+/)) { u = substr($0, RSTART, RLENGTH); sub(/URIs:[ \t]*/, "", u); print u } }'
        cat "$dir"/*.list 2>/dev/null | awk '{ i = 2; if ($2 ~ /^\[/) while ($(i++) !~ /\]$/); if ($(i + 1) == "-") print $i }'
    } | head -1
    rm -rf "$dir"
}

# The private lists, made once a script (their folder goes with the shell that made them: call
# debian_source_version first in the script itself, not in a subshell). Called where set -e
# may not hold: every failure returns.
_debian_sources_ready() {
    [ ${#_debian_sources_options[@]} -eq 0 ] || return 0
    local dir n
    dir=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-apt.XXXXXX") || return
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$dir'" EXIT
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial" || return
    n=$(debian_apt_sources "$dir/sources.list.d" "$debian_sources_release" deb-src) || return
    [ "$n" -gt 0 ] || {
        echo "no Debian mirror in the apt sources of /etc/apt to take $debian_sources_release's sources from" >&2
        return 1
    }
    _debian_sources_options=(-o Dir::Etc::SourceParts="$dir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache")
    say "updating a private list of Debian $debian_sources_release's source packages"
    _debian_sources_apt update -q >>"${DEBIAN_SOURCES_LOG:-/dev/null}" 2>&1 || {
        echo "apt-get update of the source lists failed${DEBIAN_SOURCES_LOG:+ (log: $DEBIAN_SOURCES_LOG)}" >&2
        return 1
    }
}

debian_source_version() {
    local var=$1 srcpkg=$2 upstream=$3 v
    _debian_sources_ready || exit 1
    v=$(_debian_sources_cache showsrc "$srcpkg" | sed -n 's/^Version: //p' | sort -V | tail -1)
    case $v in "$upstream"*) ;; *)
        echo "$srcpkg ${v:-(none)} of Debian $debian_sources_release is not the $upstream the patches are written for" >&2
        exit 1
        ;;
    esac
    say "$srcpkg $v, from Debian $debian_sources_release's sources"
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
