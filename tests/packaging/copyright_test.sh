#!/usr/bin/env bash
# The copyright file as Debian reads it: every Files pattern names files that exist in the
# source tree, every licence it names has its text, and the metainfo declares the licence of
# the whole work. Usage: copyright_test.sh SOURCE_DIR COPYRIGHT METAINFO
set -euo pipefail
source_dir=$1 copyright=$2 metainfo=$3

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    files=$(git -C "$source_dir" ls-files)
else
    files=$(cd "$source_dir" && find . -type f ! -path './build/*' | sed 's|^\./||')
fi

# Each paragraph's fields on one line apiece: continuation lines joined, "." lines dropped.
fields=$(awk '
    /^[^ \t][^:]*:/ { if (field != "") print field; field = $0; next }
    /^[ \t]+\.$/ { next }
    /^[ \t]/ { field = field " " substr($0, 2); next }
    /^$/ { if (field != "") print field; field = ""; print ""; next }
    END { if (field != "") print field }' "$copyright")

patterns=$(sed -n 's/^Files: *//p' <<<"$fields" | tr ' ' '\n' | sed '/^$/d')
[ -n "$patterns" ] || fail "no Files paragraph"
while read -r pattern; do
    # In this format * and ? match across directories too.
    regex=$(sed -e 's/[].[^$+(){}|\\]/\\&/g' -e 's/\*/.*/g' -e 's/?/./g' <<<"$pattern")
    grep -qx -- "$regex" <<<"$files" || fail "Files: $pattern names no file of the source tree"
done <<<"$patterns"

# "License: NAME" alone names a licence; "License: NAME text..." gives its text too.
named=$(sed -n 's/^License: \([^ ]*\)$/\1/p; s/^License: \([^ ]*\) .*/\1/p' <<<"$fields" | sort -u)
given=$(sed -n 's/^License: \([^ ]*\) .*/\1/p' <<<"$fields" | sort -u)
for licence in $named; do
    grep -qx -- "$licence" <<<"$given" || fail "the licence $licence is named but its text is missing"
done

whole=$(awk '/^Files: \*$/ { files = 1; next } files && /^License: / { print $2; exit }' <<<"$fields")
declared=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")
[ "$whole" = "$declared" ] ||
    fail "the copyright file puts the work under '$whole', the metainfo under '$declared'"

[ "$failed" -eq 0 ] && echo "copyright: $(wc -l <<<"$patterns") Files patterns, each naming files; licences $(tr "\n" " " <<<"$named")given in full; the metainfo agrees"
exit "$failed"
