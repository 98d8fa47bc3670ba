#!/usr/bin/env bash
# The .exe as a Windows player gets it: a GUI program, stripped, at most 3 MB, exporting
# nothing and importing only Windows' own DLLs (no compiler runtime, no SDL2.dll), with its
# manifest and version resource, and no folder of the machine that built it.
# Usage: exe_test.sh GAME.EXE OBJDUMP ICON.ICO [FOLDER...]
#   FOLDER: the build machine's folders (the sources, the build, the libraries' cache)
set -u
exe=$1
objdump=$2
icon=$3
folders=("${@:4}")
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

size=$(stat -c %s "$exe")
[ "$size" -le 3000000 ] || fail "$size bytes, over 3 MB"
headers=$("$objdump" -p "$exe")
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI program"
grep -q 'Export Address Table' <<<"$headers" && fail "exports functions"
"$objdump" -h "$exe" | grep -q '\.debug' && fail "not stripped"
windows_dlls='^(ADVAPI32|GDI32|IMM32|KERNEL32|msvcrt|ole32|OLEAUT32|SHELL32|USER32|VERSION|WINMM|SETUPAPI|SHLWAPI|CFGMGR32)\.dll$'
while read -r dll; do
    [[ $dll =~ $windows_dlls ]] || fail "imports $dll, not one of Windows' own"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
manifest=$(strings -n 8 "$exe")
for setting in PerMonitorV2 '>UTF-8<' 'level="asInvoker"' supportedOS; do
    grep -qF "$setting" <<<"$manifest" || fail "the manifest lacks $setting"
done
strings -el "$exe" | grep -qx 'ProductVersion' || fail "no version resource"
# The icon it carries, drawn by the game's icon code: every size Explorer and the taskbar ask for.
sizes=$(identify -format '%w ' "$icon" 2>&1)
[ "$sizes" = "16 24 32 48 64 128 256 " ] || fail "the icon holds: $sizes"

# A source file's name taken from the build machine (an assertion's, a __FILE__) leaks the
# builder's folders and makes two builds differ.
texts=$( (strings -a "$exe" && strings -a -el "$exe") | sort -u)
for folder in ${folders[@]+"${folders[@]}"}; do
    found=$(grep -cF "$folder" <<<"$texts")
    [ "$found" = 0 ] || fail "$found texts name the build machine's $folder: $(grep -F -m 3 "$folder" <<<"$texts" | tr '\n' ' ')"
done

[ "$failures" = 0 ] || exit 1
echo "exe: $size bytes, $(grep -c 'DLL Name' <<<"$headers") of Windows' DLLs, all checks passed"
