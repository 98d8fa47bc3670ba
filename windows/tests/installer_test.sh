#!/usr/bin/env bash
# The installer under Wine, silently as a deployment tool runs it: /S installs per user, with
# the Start-menu shortcut and the Apps & features entry; the installed game starts; /S on the
# uninstaller removes the program, its shortcut and its entry, and keeps the settings.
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

# --- install ------------------------------------------------------------------------------------
"$wine" "$setup" /S
code=$?
"$wineserver" -w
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
start_display
game=$work/game
cat >"$game" <<EOF
#!/bin/sh
exec "$wine" "$program_dir/mirtok-calculator.exe" "\$@"
EOF
chmod +x "$game"
launch MIRTOK_SEED=5 && close_game
# A setting, as the game's Exit would leave it.
mkdir -p "$settings"
printf 'mirtok-store 1\nlevel=4\n' >"$settings/mirtok.store"

# --- uninstall: it copies itself away and runs from there, so wait for all of Wine -------------
"$wine" "$program_dir/uninstall.exe" /S
"$wineserver" -w
[ ! -e "$program_dir" ] || fail "the program's folder stays: $(ls -A "$program_dir")"
[ ! -e "$shortcut" ] || fail "the shortcut stays"
[ -z "$(uninstall_value DisplayName)" ] || fail "the Apps & features entry stays"
[ "$(cat "$settings/mirtok.store" 2>/dev/null)" = $'mirtok-store 1\nlevel=4' ] ||
    fail "the settings did not stay: $(ls -A "$settings" 2>&1)"

[ "$failures" = 0 ] || exit 1
echo "installer: all checks passed"
