#!/usr/bin/env bash
# The installer under Wine, silently as a deployment tool runs it: /S installs per user, with
# the Start-menu shortcut and the Apps & features entry; the installed game starts; over the
# running game it and the uninstaller stop before they touch a file; /S on the uninstaller
# removes the program, its shortcut and its entry, and keeps the settings.
# Usage: installer_test.sh SETUP.EXE VERSION WINE PREFIX
# Exits 0 when every check passed, 1 on a failure, 77 when a tool is missing.
set -u
setup=$1
version=$2
wine=$3
prefix=$4
here=$(dirname "$0")
. "$here/../../tests/harness/x11.sh"
. "$here/wine.sh"
need "$wine" flock

user_dir=$WINEPREFIX/drive_c/users/$(id -un)
program_dir="$user_dir/AppData/Local/Programs/MIRTOK Calculator"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MIRTOK Calculator.lnk"
settings=$user_dir/AppData/Roaming/mirtok-calculator
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.example.MirtokCalculator'
window_ms=60000
# Wine may keep on a moment after a program returns (the uninstaller runs on from a copy of
# itself): what it does is waited for, up to this long.
wine_ms=60000

# The display first: Wine's first start, which makes the prefix, must find it up.
start_display
make_prefix
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$program_dir" "$shortcut" "$settings"
    "$wine" reg delete "$key" /f >/dev/null 2>&1 || true
    harness_cleanup
}
trap cleanup EXIT
rm -rf "$program_dir" "$shortcut" "$settings"

# uninstall_value NAME: the entry's value, as reg query prints it.
uninstall_value() {
    "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# gone PATH: nothing stands at PATH any longer.
gone() { [ ! -e "$1" ]; }
key_gone() { [ -z "$(uninstall_value DisplayName)" ]; }

# --- install ------------------------------------------------------------------------------------
"$wine" "$setup" /S
code=$?
[ "$code" = 0 ] || fail "setup /S: exit code $code"
for f in mirtok-calculator.exe uninstall.exe LICENSE.txt OFL.txt README.txt; do
    [ -s "$program_dir/$f" ] || fail "not installed: $program_dir/$f"
done
[ -s "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
[ "$(uninstall_value DisplayName)" = "MIRTOK Calculator" ] ||
    fail "Apps & features: DisplayName \"$(uninstall_value DisplayName)\""
[ "$(uninstall_value DisplayVersion)" = "$version" ] ||
    fail "Apps & features: DisplayVersion \"$(uninstall_value DisplayVersion)\", not $version"
[ -n "$(uninstall_value Publisher)" ] || fail "Apps & features: no Publisher"
[[ $(uninstall_value DisplayIcon) == *'\mirtok-calculator.exe,0' ]] ||
    fail "Apps & features: DisplayIcon \"$(uninstall_value DisplayIcon)\""
[[ $(uninstall_value UninstallString) == *'uninstall.exe"' ]] ||
    fail "Apps & features: UninstallString \"$(uninstall_value UninstallString)\""

# --- the installed game starts, shows its window, and ends on the close box ----------------------
game=$work/game
cat >"$game" <<EOF
#!/bin/sh
exec "$wine" "$program_dir/mirtok-calculator.exe" "\$@"
EOF
chmod +x "$game"
launch MIRTOK_SEED=5 || exit 1

# --- an install over the running game stops before it writes anything ----------------------------
installed_dates() { stat -c '%n %y' "$program_dir"/*; }
dates=$(installed_dates)
"$wine" "$setup" /S
code=$?
[ "$code" = 2 ] || fail "setup /S over the running game: exit code $code, not 2"
[ "$(installed_dates)" = "$dates" ] || fail "setup /S wrote over the running game's files"
alive || fail "setup /S ended the running game"

# The player is asked, before any page: the box waits for the game to close (Retry) or for
# Cancel, which ends the setup with nothing written.
"$wine" "$setup" >"$work/setup.out" 2>&1 &
setup_pid=$!
track "$setup_pid"
asking() { box=$(xdotool search --onlyvisible --name '^MIRTOK Calculator Setup$' 2>/dev/null | head -n 1) && [ -n "$box" ]; }
if wait_for "$window_ms" asking; then
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key --clearmodifiers Escape
    ended() { ! kill -0 "$setup_pid" 2>/dev/null; }
    wait_for "$exit_ms" ended || fail "setup went on after Cancel over the running game"
    code=0
    wait "$setup_pid" || code=$?
    [ "$code" = 2 ] || fail "setup cancelled over the running game: exit code $code, not 2"
else
    fail "setup asked nothing over the running game"
fi
[ "$(installed_dates)" = "$dates" ] || fail "setup wrote over the running game's files"
# So does the removal, run in place (_?=) to give its exit code. A batch file passes its
# command line on as written, which Wine would quote for the folder's space and NSIS then not
# take for _?=.
windows_dir='C:\users\'$(id -un)'\AppData\Local\Programs\MIRTOK Calculator'
printf '"%s\\uninstall.exe" /S _?=%s\r\nexit /b %%errorlevel%%\r\n' "$windows_dir" "$windows_dir" \
    >"$work/uninstall.bat"
"$wine" cmd /c "Z:${work//\//\\}\\uninstall.bat" >/dev/null 2>&1
code=$?
[ "$code" = 2 ] || fail "uninstall /S over the running game: exit code $code, not 2"
[ "$(installed_dates)" = "$dates" ] || fail "uninstall /S removed the running game's files"
close_game
# The settings, in the store's own words, as the sound toggle and Exit leave them.
stored=$'mirtok-store 1\ncalclevel=4\nsnd=1\n'
mkdir -p "$settings"
printf '%s' "$stored" >"$settings/mirtok.store"

# --- uninstall: it copies itself away and runs on from there, so each thing is waited for ----
"$wine" "$program_dir/uninstall.exe" /S
wait_for "$wine_ms" gone "$program_dir" ||
    fail "the program's folder stays: $(ls -A "$program_dir")"
wait_for "$wine_ms" gone "$shortcut" || fail "the shortcut stays"
wait_for "$wine_ms" key_gone || fail "the Apps & features entry stays"
[ "$(cat "$settings/mirtok.store" 2>/dev/null; echo .)" = "$stored." ] ||
    fail "the settings did not stay: $(ls -A "$settings" 2>&1)"

[ "$failures" = 0 ] || exit 1
echo "installer: all checks passed"
