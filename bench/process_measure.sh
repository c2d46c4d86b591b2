#!/usr/bin/env bash
# The whole saver process on a private Xvfb at 1920 x 1080 x 24: CPU seconds and peak
# resident memory over a run (/usr/bin/time -v, start-up included), the saver's CPU over a
# steady stretch after start-up, and the X server's own CPU over the same stretch.
# It measures exactly the saver it starts (the child of the /usr/bin/time it runs), never
# another instance of the same name.
# Usage: bench/process_measure.sh <TavroSave01> [seconds=60]
set -euo pipefail
saver=$(realpath "$1")
seconds=${2:-60}
settle=5
ticks=$(getconf CLK_TCK)

cpu_ticks() {  # utime + stime of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

report=$(mktemp)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -f "$report"' EXIT
# Xvfb writes its display number once it accepts connections.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3 || { echo "Xvfb did not start"; exit 1; }

# time's child is the saver itself (the exec after timeout's fork is the saver's pid).
DISPLAY=:$number /usr/bin/time -v -o "$report" \
  timeout -s TERM "$((seconds + settle + 3))" "$saver" &
timer=$!
pid=
for _ in $(seq 100); do  # time -> timeout -> saver, each the only child of the one before
  pid=$(pgrep -P "$(pgrep -P "$timer" || true)" || true)
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" || true)" = "$saver" ] && break
  pid=
  sleep 0.05
done
[ -n "$pid" ] || { echo "the saver did not start"; exit 1; }
sleep "$settle"
saver0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb")
sleep "$seconds"
saver1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb")
wait "$timer" || true  # timeout's own status; the saver's is in the report

awk -v s="$((saver1 - saver0))" -v x="$((x1 - x0))" -v t="$ticks" -v n="$seconds" 'BEGIN {
  printf "steady %d s: saver %.2f CPU s (%.3f per 30 s), Xvfb %.2f CPU s (%.3f per 30 s)\n",
         n, s / t, s / t * 30 / n, x / t, x / t * 30 / n }'
grep -E "User time|System time|Maximum resident|Elapsed|Exit status" "$report"
