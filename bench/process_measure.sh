#!/usr/bin/env bash
# The whole saver process on a private Xvfb at 1920 x 1080 x 24: CPU seconds and peak
# resident memory over a run (/usr/bin/time -v, start-up included), the saver's CPU over a
# steady stretch after start-up, and the X server's own CPU over the same stretch.
# Usage: bench/process_measure.sh <TavroSave01> [seconds=60] [display=:97]
set -euo pipefail
saver=$1
seconds=${2:-60}
display=${3:-:97}
settle=5
ticks=$(getconf CLK_TCK)

cpu_ticks() {  # utime + stime of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

report=$(mktemp)
DISPLAY=$display /usr/bin/time -v -o "$report" \
  timeout -s TERM "$((seconds + settle + 3))" "$saver" &
timer=$!
sleep 0.5
pid=$(pgrep -n -x "$(basename "$saver")") || { echo "the saver did not start"; exit 1; }
sleep "$settle"
saver0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb")
sleep "$seconds"
saver1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb")
wait "$timer" || true  # timeout's own status; the saver's is in the report

awk -v s="$((saver1 - saver0))" -v x="$((x1 - x0))" -v t="$ticks" -v n="$seconds" 'BEGIN {
  printf "steady %d s: saver %.2f CPU s (%.3f per 30 s), Xvfb %.2f CPU s (%.3f per 30 s)\n",
         n, s / t, s / t * 30 / n, x / t, x / t * 30 / n }'
grep -E "User time|System time|Maximum resident|Elapsed|Exit status" "$report"
rm -f "$report"
