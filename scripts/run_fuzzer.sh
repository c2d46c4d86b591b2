#!/usr/bin/env bash
# Runs one libFuzzer target for a while and says how it went.
# Usage: scripts/run_fuzzer.sh FUZZER SECONDS CORPUS [INPUT_DIR...]
# New inputs go to CORPUS; the input dirs are only read. A crash, leak or timeout leaves its
# input in CORPUS/../artifacts, prints the report and ends this script with the fuzzer's
# non-zero status.
set -uo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
fuzzer=$1
seconds=$2
corpus=$3
shift 3

artifacts=$(dirname "$corpus")/artifacts
mkdir -p "$corpus" "$artifacts"
log=$(mktemp)
at_exit rm -f "$log"

status=0
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus" "$@" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 150 "$log"
  echo "$(basename "$fuzzer") failed with exit status $status; its input is in $artifacts" >&2
  exit "$status"
fi
grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$log"
exit 0
