#!/usr/bin/env bash
# The forms cmake/ReleaseDate.cmake derives from one date, against GNU date's for the same
# day: leap days, the turn of a century, months with a leading zero.
# Usage: release_date_test.sh RELEASE_DATE.CMAKE CMAKE
set -u
script=$1
cmake=$2
failures=0
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
{
    cat "$script"
    echo 'message("${MIRTOK_RELEASE_DATE_RFC2822}|${MIRTOK_RELEASE_EPOCH}")'
} >"$probe"
for day in 1970-01-01 2000-02-28 2000-02-29 2000-03-01 2024-12-31 2026-08-09 2026-12-21 2100-03-01; do
    said=$("$cmake" -DMIRTOK_RELEASE_DATE="$day" -P "$probe" 2>&1)
    want="$(date -u -R -d "$day")|$(date -u -d "$day" +%s)"
    [ "$said" = "$want" ] || { echo "FAIL: $day gives '$said', not '$want'"; failures=$((failures + 1)); }
done
if "$cmake" -DMIRTOK_RELEASE_DATE=21.12.2026 -P "$probe" >/dev/null 2>&1; then
    echo "FAIL: a date not written YYYY-MM-DD is taken"
    failures=$((failures + 1))
fi
[ "$failures" = 0 ] || exit 1
echo "release date: every form as date(1) gives it"
