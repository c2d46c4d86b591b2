#!/usr/bin/env bash
# Why a program's threads wake: on a private Xvfb at 1920 x 1080 x 24, after a settling
# stretch, each thread's voluntary and involuntary context switches a second over SECONDS
# (from /proc, load-proof), then, where perf can record scheduler events, where each thread
# was when it went to sleep: the call chains of its sched_switch events, the commonest first,
# counted over a second stretch of SECONDS. A wake-up is the end of one of these sleeps.
# Usage: bench/wake_causes.sh PROGRAM [SECONDS=20]
#   e.g. bench/wake_causes.sh build/release/src/TavroSave01 20
#   perf: apt-get install linux-perf; a Release build keeps enough symbols for the chains.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
[ $# -ge 1 ] && [ $# -le 2 ] || { usage_text 2 8; exit 2; }
program=$(realpath "$1")
seconds=${2:-20}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }
settle=8
work=$(mktemp -d)
at_exit rm -rf "$work"

threads() {  # one line a thread: id, name, voluntary and involuntary switches so far
  for task in /proc/"$1"/task/*; do
    awk -v id="${task##*/}" -v name="$(cat "$task/comm" 2>/dev/null)" '
      /^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
      END { if (v != "") print id, name, v, n }' "$task/status" 2>/dev/null || true
  done | sort
}

start_xvfb 1920 1080 || { echo "Xvfb did not start"; exit 1; }
DISPLAY=$xvfb_display "$program" >/dev/null 2>&1 &
pid=$!
kill_at_exit "$pid"
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "$program ended while settling"; exit 1; }
threads "$pid" >"$work/before"
sleep "$seconds"
threads "$pid" >"$work/after"
echo "context switches a second over $seconds s, by thread (a thread that ended is left out):"
join "$work/before" "$work/after" | awk -v n="$seconds" '
  # joined: id, name, before voluntary, involuntary, name, after voluntary, involuntary
  { printf "  %-8s %-16s voluntary %6.2f  involuntary %6.2f\n", $1, $2, ($6 - $3) / n,
           ($7 - $4) / n; v += $6 - $3; i += $7 - $4 }
  END { printf "  all threads               voluntary %6.2f  involuntary %6.2f\n", v / n, i / n }'

if ! command -v perf >/dev/null; then
  echo "perf is missing (Debian package linux-perf): no call chains"
  exit 0
fi
if ! perf record -q -e sched:sched_switch --call-graph dwarf,16384 -p "$pid" \
  -o "$work/perf.data" -- sleep "$seconds" >"$work/perf.log" 2>&1; then
  echo "perf cannot record scheduler events here: $(tail -1 "$work/perf.log")"
  exit 0
fi
echo "where the threads went to sleep over $seconds s (count, innermost of our frames first):"
# The kernel's frames are the same for every sleep; the program's and its libraries' say why.
perf script -i "$work/perf.data" 2>/dev/null | awk '
  /sched:sched_switch:/ { if (chain != "") count[chain]++; chain = ""; depth = 0; next }
  NF >= 2 && $1 ~ /^[0-9a-f]+$/ && $2 !~ /^(\[unknown\]|__|entry_SYSCALL|do_syscall|schedule)/ {
    if ($0 ~ /kernel\.kallsyms/ || depth >= 6) next
    sub(/\+0x[0-9a-f]+$/, "", $2)
    chain = chain (depth++ ? " < " : "") $2
  }
  END { if (chain != "") count[chain]++; for (c in count) printf "%6d  %s\n", count[c], c }' |
  sort -rn | head -12
