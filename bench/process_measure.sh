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
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
[ $# -ge 1 ] || { usage_text 2 9; exit 2; }
program=$(realpath "$1")
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }
settle=5
switches() {  # context switches of all of a process's threads so far
  cat "/proc/$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

report=$(mktemp)
at_exit rm -f "$report"
start_xvfb 1920 1080 || { echo "Xvfb did not start"; exit 1; }

# time's child is timeout, timeout's the program; timeout ends it after the stretch, with
# SIGKILL should SIGTERM not do.
DISPLAY=$xvfb_display /usr/bin/time -v -o "$report" \
  timeout -k 5 -s TERM "$((seconds + settle + 3))" "$program" "$@" &
timer=$!
kill_at_exit "$timer"
program_started() {  # time -> timeout -> program, each the only child of the one before
  pid=$(pgrep -P "$(pgrep -P "$timer" || true)" || true)
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" || true)" = "$program" ]
}
wait_until 5 program_started || { echo "$program did not start"; exit 1; }
gone() { echo "$program ended before the stretch was over"; exit 1; }
sleep "$settle"
program0=$(cpu_ns "$pid") || gone
x0=$(cpu_ns "$xvfb_pid")
woke0=$(switches "$pid")
# Everything the dynamic loader brought in by now, and whatever was opened later.
libraries=$(awk '$6 ~ /\.so(\.[0-9]+)*$/ { print $6 }' "/proc/$pid/maps" | sort -u) || gone
sleep "$seconds"
program1=$(cpu_ns "$pid") || gone
x1=$(cpu_ns "$xvfb_pid")
woke1=$(switches "$pid")
peak=$(peak_rss_kb "$pid") || gone
wait "$timer" || true  # timeout's own status; the program's is in the report
spare "$timer"

awk -v s="$((program1 - program0))" -v x="$((x1 - x0))" -v t=1e9 -v n="$seconds" 'BEGIN {
  printf "steady %d s: program %.2f CPU s (%.3f per 30 s), Xvfb %.2f CPU s (%.3f per 30 s)\n",
         n, s / t, s / t * 30 / n, x / t, x / t * 30 / n }'
echo "peak resident (VmHWM): $peak kB"
# A thread that ended during the stretch takes its count with it: the figure is a floor.
awk -v w="$((woke1 - woke0))" -v n="$seconds" \
  'BEGIN { printf "wake-ups: %d in %d s (%.1f per s)\n", w, n, w / n }'
echo "shared libraries mapped: $(wc -l <<<"$libraries")"
echo "  $(xargs -n 1 basename <<<"$libraries" | tr '\n' ' ')"
grep -E "User time|System time|Maximum resident|Elapsed|Exit status" "$report"
