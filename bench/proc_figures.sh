# Sourced by the benchmark scripts that watch a running process through /proc.

# cpu_ticks PID: utime + stime; the name in field 2 may hold spaces, so count after its ")".
cpu_ticks() {
    local s
    s=$(<"/proc/$1/stat")
    s=${s##*) }
    read -r -a f <<<"$s"
    echo $((f[11] + f[12]))
}

# status_kb PID FIELD: a number of /proc/PID/status (VmRSS, VmHWM, Threads).
status_kb() { sed -n "s/^$2:[[:space:]]*\([0-9]*\).*/\1/p" "/proc/$1/status"; }
