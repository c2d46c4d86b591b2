#!/usr/bin/env bash
# A whole program on a private Xvfb at 1920 x 1080 x 24: its CPU over a steady stretch after
# start-up and the X server's own CPU over the same stretch, its peak resident memory
# (VmHWM: its own, not its children's), how often its threads woke over the stretch
# (voluntary and involuntary context switches, from /proc), the shared libraries it has
# mapped, and
# /usr/bin/time -v's figures over the whole run (start-up included, children too).
# It measures exactly the process it starts (the child of the /usr/bin/time it runs), never
# another instance of the same name.
# Usage: bench/process_measure.sh PROGRAM [SECONDS=60 [ARG ...]]
#   e.g. bench/process_measure.sh build/release/src/TavroSave01 30
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,9p' "$0"; exit 2; }
program=$(realpath "$1")
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }
settle=5
# CPU time from the scheduler's own account (nanoseconds, every thread of the process):
# the tick counts of /proc/PID/stat come in 10 ms steps, as coarse as a whole figure here.
ticks=1000000000
cpu_ticks() {  # time on a CPU of all of a process's threads so far, in nanoseconds
  cat "/proc/$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d\n", n }'
}
switches() {  # context switches of all of a process's threads so far
  cat "/proc/$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

report=$(mktemp)
xvfb=
timer=
cleanup() {
  [ -z "$timer" ] || kill "$timer" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -f "$report"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Xvfb writes its display number once it accepts connections.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3 || { echo "Xvfb did not start"; exit 1; }

# time's child is timeout, timeout's the program; timeout ends it after the stretch, with
# SIGKILL should SIGTERM not do.
DISPLAY=:$number /usr/bin/time -v -o "$report" \
  timeout -k 5 -s TERM "$((seconds + settle + 3))" "$program" "$@" &
timer=$!
pid=
for _ in $(seq 100); do  # time -> timeout -> program, each the only child of the one before
  pid=$(pgrep -P "$(pgrep -P "$timer" || true)" || true)
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" || true)" = "$program" ] && break
  pid=
  sleep 0.05
done
[ -n "$pid" ] || { echo "$program did not start"; exit 1; }
gone() { echo "$program ended before the stretch was over"; exit 1; }
sleep "$settle"
program0=$(cpu_ticks "$pid") || gone
x0=$(cpu_ticks "$xvfb")
woke0=$(switches "$pid")
# Everything the dynamic loader brought in by now, and whatever was opened later.
libraries=$(awk '$6 ~ /\.so(\.[0-9]+)*$/ { print $6 }' "/proc/$pid/maps" | sort -u) || gone
sleep "$seconds"
program1=$(cpu_ticks "$pid") || gone
x1=$(cpu_ticks "$xvfb")
woke1=$(switches "$pid")
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status") || gone
wait "$timer" || true  # timeout's own status; the program's is in the report
timer=

awk -v s="$((program1 - program0))" -v x="$((x1 - x0))" -v t="$ticks" -v n="$seconds" 'BEGIN {
  printf "steady %d s: program %.2f CPU s (%.3f per 30 s), Xvfb %.2f CPU s (%.3f per 30 s)\n",
         n, s / t, s / t * 30 / n, x / t, x / t * 30 / n }'
echo "peak resident (VmHWM): $peak kB"
# A thread that ended during the stretch takes its count with it: the figure is a floor.
awk -v w="$((woke1 - woke0))" -v n="$seconds" \
  'BEGIN { printf "wake-ups: %d in %d s (%.1f per s)\n", w, n, w / n }'
echo "shared libraries mapped: $(wc -l <<<"$libraries")"
echo "  $(xargs -n 1 basename <<<"$libraries" | tr '\n' ' ')"
grep -E "User time|System time|Maximum resident|Elapsed|Exit status" "$report"
