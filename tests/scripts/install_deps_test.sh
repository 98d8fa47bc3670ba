#!/usr/bin/env bash
# scripts/install-deps against stand-ins for apt-get, dpkg-query, id and sudo, with apt's locks
# under a private root: it waits while a lock is held and names the holder, gives up with one
# line once the bound passes, retries an apt-get that lost the lock to another apt, keeps
# DEBIAN_FRONTEND through sudo, and asks for a group's packages only.
# Usage: install_deps_test.sh SCRIPT
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/mirtok-install-deps.XXXXXX")
holders=()
cleanup() {
    release
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$work/root
mkdir -p "$root/var/lib/dpkg" "$root/var/lib/apt/lists" "$root/var/cache/apt/archives" "$work/bin"
for lock in var/lib/dpkg/lock-frontend var/lib/dpkg/lock var/lib/apt/lists/lock var/cache/apt/archives/lock; do
    : >"$root/$lock"
done

# apt-get: one line per call, with the locks' state as it finds them and DEBIAN_FRONTEND;
# $work/lose-update makes the first update fail as apt does when another apt got the lock.
cat >"$work/bin/apt-get" <<STUB
#!/bin/bash
held=free
for lock in $root/var/lib/dpkg/lock-frontend $root/var/lib/apt/lists/lock $root/var/cache/apt/archives/lock; do
    grep -q ":\$(stat -c %i "\$lock") " /proc/locks && held=held
done
echo "\$1 locks=\$held frontend=\${DEBIAN_FRONTEND:-unset} \${*:2}" >>"$work/apt.log"
if [ "\$1" = update ] && [ -e "$work/lose-update" ]; then
    rm "$work/lose-update"
    echo "E: Could not get lock $root/var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
    exit 100
fi
STUB
# Nothing is installed; the caller is no root; sudo resets the environment as it does by default.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\nexec env -i PATH="$PATH" "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

# hold KIND LOCK SECONDS: another process holds the lock for that long, by flock(2) or by
# fcntl(2) as apt itself does; returns once it does. One process that takes the lock and sleeps
# (perl is essential to Debian): the kernel names it as the holder, and killing it frees the
# lock at once.
hold() {
    rm -f "$work/held"
    perl -e 'use Fcntl qw(:DEFAULT :flock); open(my $f, ">>", $ARGV[1]) or die "$!";
        my $whole = pack("ss", F_WRLCK, 0) . ("\0" x 28);
        if ($ARGV[0] eq "posix") { fcntl($f, F_SETLKW, $whole) or die "$!" }
        else { flock($f, LOCK_EX) or die "$!" }
        open(my $held, ">", $ARGV[3]) or die "$!"; close($held); sleep $ARGV[2]' \
        "$1" "$root/$2" "$3" "$work/held" &
    holders+=($!)
    local deadline=$(($(date +%s%3N) + 20000))
    until [ -e "$work/held" ]; do
        [ "$(date +%s%3N)" -lt "$deadline" ] || {
            fail "the lock holder did not start"
            return 1
        }
        sleep 0.02
    done
}

release() {
    local pid
    for pid in "${holders[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    holders=()
}

# run GROUP BOUND: the script, its status in `status`, its stderr in $work/err, the time in ms.
run() {
    : >"$work/apt.log"
    local start
    start=$(date +%s%3N)
    PATH=$work/bin:$PATH MIRTOK_LOCK_ROOT=$root MIRTOK_APT_LOCK_TIMEOUT=$2 \
        bash "$script" "$1" >"$work/out" 2>"$work/err"
    status=$?
    elapsed=$(($(date +%s%3N) - start))
}

# The development tools a player does not need.
tools='clang|lintian|openbox|imagemagick|strace|libgtest|libgmock|libbenchmark|xvfb|clang-format'

# case KIND LOCK HOLD BOUND: a lock held for HOLD seconds (0: none) against a bound of BOUND.
while read -r name kind lock hold bound; do
    [ -n "$name" ] || continue
    [ "$hold" = 0 ] || hold "$kind" "$lock" "$hold" || continue
    [ "$name" = lost-update ] && : >"$work/lose-update"
    run play "$bound"
    calls=$(cut -d' ' -f1 "$work/apt.log" | tr '\n' ' ')
    case "$name" in
    past-bound)
        [ "$status" = 1 ] || fail "$name: exit status $status, not 1"
        [ "$(grep -c . "$work/err")" -le 2 ] || fail "$name: more than the waiting and the failing line:"$'\n'"$(cat "$work/err")"
        grep -q "^error: gave up after $bound s waiting for $root/$lock, held by process [0-9]* (perl)$" \
            "$work/err" || fail "$name: no line giving up and naming the lock's holder: $(tail -n1 "$work/err")"
        [ -z "$calls" ] || fail "$name: apt-get ran: $calls"
        # Given up at the bound, not when the holder let go: no figure of how soon, which a
        # loaded machine would stretch.
        [ "$elapsed" -ge $((bound * 1000 - 500)) ] && [ "$elapsed" -lt $(((hold - 10) * 1000)) ] ||
            fail "$name: gave up after $elapsed ms, against a bound of $bound s and a holder of $hold s"
        ;;
    *)
        [ "$status" = 0 ] || fail "$name: exit status $status:"$'\n'"$(cat "$work/err")"
        expected="update install "
        [ "$name" = lost-update ] && expected="update update install "
        [ "$calls" = "$expected" ] || fail "$name: apt-get calls '$calls', not '$expected'"
        grep -q "locks=held" "$work/apt.log" && fail "$name: apt-get ran while a lock was held"
        grep -q "frontend=noninteractive" "$work/apt.log" &&
            ! grep -q -v "frontend=noninteractive" "$work/apt.log" ||
            fail "$name: DEBIAN_FRONTEND did not reach apt-get through sudo"
        grep -q "^install .*-o DPkg::Lock::Timeout=[0-9]" "$work/apt.log" ||
            fail "$name: install does not wait on dpkg's lock itself"
        if [ "$hold" != 0 ]; then
            grep -q "^install-deps: waiting for $root/$lock, held by process [0-9]* (perl)" "$work/err" ||
                fail "$name: the wait does not name the lock's holder: $(cat "$work/err")"
            [ "$elapsed" -ge $((hold * 1000 - 500)) ] || fail "$name: done after $elapsed ms, before the lock was released"
        fi
        ;;
    esac
    echo "$name: exit status $status after $elapsed ms, apt-get: ${calls:-none}"
    release
done <<'EOF_CASES'
free            -     -                           0  5
frontend-held   posix var/lib/dpkg/lock-frontend  2 20
lists-held      posix var/lib/apt/lists/lock      2 20
archives-held   flock var/cache/apt/archives/lock 2 20
lost-update     -     -                           0  5
past-bound      posix var/lib/dpkg/lock-frontend 30  2
EOF_CASES

# The groups: play asks for the game's build and run packages only, test for the rest too.
run play 5
installed=$(sed -n 's/^install .*--no-install-recommends \(.*\) -o .*/\1/p' "$work/apt.log")
grep -qw fonts-comic-neue <<<"$installed" || fail "play does not ask for fonts-comic-neue"
offending=$(tr ' ' '\n' <<<"$installed" | grep -E "^($tools)" | tr '\n' ' ')
[ -z "$offending" ] || fail "play asks for development tools: $offending"
run test 5
installed_test=$(sed -n 's/^install .*--no-install-recommends \(.*\) -o .*/\1/p' "$work/apt.log")
for p in $installed; do
    grep -qw -- "$p" <<<"$installed_test" || fail "test does not ask for play's $p"
done
grep -qw lintian <<<"$installed_test" || fail "test does not ask for lintian"
# The page's build asks for none of the desktop's libraries nor of the tests' tools; its tests
# ask for all it asks for, and for what configuring the default preset's mirtok-shot and
# playing the page need.
run web 5
installed_web=$(sed -n 's/^install .*--no-install-recommends \(.*\) -o .*/\1/p' "$work/apt.log")
for p in emscripten cmake fonts-comic-neue brotli; do
    grep -qw -- "$p" <<<"$installed_web" || fail "web does not ask for $p"
done
offending=$(tr ' ' '\n' <<<"$installed_web" | grep -E "^($tools|chromium|googletest|libsdl2|libx11)" | tr '\n' ' ')
[ -z "$offending" ] || fail "web asks for what only the tests or the desktop need: $offending"
run web-test 5
installed_web_test=$(sed -n 's/^install .*--no-install-recommends \(.*\) -o .*/\1/p' "$work/apt.log")
for p in $installed_web libgtest-dev libbenchmark-dev libsdl2-dev googletest chromium; do
    grep -qw -- "$p" <<<"$installed_web_test" || fail "web-test does not ask for $p"
done
run nonsense 5
[ "$status" = 2 ] || fail "an unknown group gives status $status, not 2"
echo "groups: play asks for $(wc -w <<<"$installed") packages, test for $(wc -w <<<"$installed_test")," \
    "web for $(wc -w <<<"$installed_web"), web-test for $(wc -w <<<"$installed_web_test")"

[ "$failures" = 0 ] || exit 1
echo "install-deps: waits for held locks naming their holder, gives up past the bound, keeps the frontend"
