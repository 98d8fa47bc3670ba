#!/usr/bin/env bash
# Each manual page renders without a single warning, through groff and through man-db as
# lintian runs it, and names every option its program's --help offers.
# Usage: man_pages_test.sh PAGE PROGRAM [PAGE PROGRAM...]
set -euo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

while [ $# -ge 2 ]; do
    page=$1 program=$2
    shift 2
    name=$(basename "$page")

    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name: man warns: $warnings"

    # groff may print an option's hyphens as the minus or hyphen signs; compare them as "-".
    text=$(man -l "$page" 2>/dev/null | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')
    grep -q "^NAME" <<<"$text" || fail "$name: renders no NAME section"
    grep -q "$(basename "$program")" <<<"$text" || fail "$name: does not name $(basename "$program")"

    options=$("$program" --help | grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' |
        grep -oE -- '--?[[:alpha:]][[:alnum:]-]*' | sort -u)
    [ -n "$options" ] || fail "$name: no options found in $(basename "$program") --help"
    for option in $options; do
        grep -qE -- "(^|[^[:alnum:]-])${option}([^[:alnum:]-]|$)" <<<"$text" ||
            fail "$name: $option of --help is missing from the page"
    done
done
[ $# -eq 0 ] || fail "a PAGE without its PROGRAM: $*"

[ "$failed" -eq 0 ] && echo "man pages: all render cleanly and name every option"
exit "$failed"
