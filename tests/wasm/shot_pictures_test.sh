#!/usr/bin/env bash
# The wasm mirtok-shot, run under node, against the desktop's: every case of the table must
# give the same picture, 0 differing pixels. Differing pictures and their difference are kept
# in FAILED_DIR.
# Usage: shot_pictures_test.sh NODE WASM_SHOT_JS NATIVE_SHOT CASES FAILED_DIR
set -euo pipefail
node=$1 wasm_shot=$2 native_shot=$3 cases=$4 failed=$5
command -v compare >/dev/null || {
    echo "ImageMagick's compare is missing"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$failed"

count=0 bad=0
while read -r name args; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    read -ra options <<<"$args"
    "$native_shot" "${options[@]}" "$work/native.png"
    "$node" "$wasm_shot" "${options[@]}" "$work/wasm.png"
    differing=$(compare -metric AE "$work/native.png" "$work/wasm.png" null: 2>&1 || true)
    count=$((count + 1))
    if [ "$differing" != 0 ]; then
        bad=$((bad + 1))
        echo "$name: $differing differing pixels ($args)"
        mkdir -p "$failed"
        cp "$work/native.png" "$failed/$name-native.png"
        cp "$work/wasm.png" "$failed/$name-wasm.png"
        compare "$work/native.png" "$work/wasm.png" "$failed/$name-diff.png" 2>/dev/null || true
    fi
done <"$cases"

echo "$count cases, $bad differing"
[ "$count" -gt 0 ] && [ "$bad" -eq 0 ]
