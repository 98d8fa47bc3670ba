#!/usr/bin/env bash
# The rules in prose are written once, in packaging/rules.txt: the README's "How to play"
# (written by hand) says the same words, and so do what the build makes of them: --help, the
# manual page as man shows it, the metainfo and the package's description.
# Usage: rules_text_test.sh RULES README PROGRAM MAN_PAGE METAINFO CPACK_CONFIG
set -euo pipefail
rules_file=$1 readme=$2 program=$3 page=$4 metainfo=$5 cpack=$6

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
# Words and punctuation only: each writes its own line breaks and indents.
flat() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }

rules=$(flat <"$rules_file")
[ -n "$rules" ] || fail "$rules_file is empty"

how_to_play=$(awk '/^## How to play$/ { found = 1; next }
    found && /^$/ { if (text) exit; next }
    found { text = 1; print }' "$readme" | flat)
[ "$how_to_play" = "$rules" ] ||
    fail "the README's How to play differs from $rules_file:"$'\n'"  README: $how_to_play"$'\n'"  rules:  $rules"

check() {
    local what=$1 text
    text=$(flat)
    [[ "$text" == *"$rules"* ]] || fail "$what does not say the rules as $rules_file does"
}
"$program" --help | check "--help"
LC_ALL=C MANWIDTH=4000 man -l "$page" 2>/dev/null | check "the manual page"
# The XML's escapes undone, the few that plain prose can need.
sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g' "$metainfo" | check "the metainfo"
sed -n '/^set(CPACK_PACKAGE_DESCRIPTION "/,/")$/p' "$cpack" | check "the package's description"

[ "$failed" -eq 0 ] && echo "rules: README, --help, manual page, metainfo and package description say them alike"
exit "$failed"
