#!/usr/bin/env bash
# The fuzzing script must fail when its target crashes, and pass when it does not.
# Usage: run_fuzzer_test.sh RUN_FUZZER CRASH_FUZZER WORK_DIR
set -uo pipefail
run_fuzzer=$1
crash_fuzzer=$2
work=$3
rm -rf "$work"
mkdir -p "$work/seeds"

printf 'harmless' >"$work/seeds/harmless"
if ! output=$("$run_fuzzer" "$crash_fuzzer" 1 "$work/clean-corpus" "$work/seeds" 2>&1); then
  echo "FAIL: a target without a crash was reported as failing:"
  echo "$output"
  exit 1
fi

printf 'crash here' >"$work/seeds/marker"
status=0
output=$("$run_fuzzer" "$crash_fuzzer" 5 "$work/corpus" "$work/seeds" 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: the crash was reported as success:"
  echo "$output"
  exit 1
fi
if ! grep -q "deadly signal" <<<"$output"; then
  echo "FAIL: exit status $status, but without the fuzzer's crash report:"
  echo "$output"
  exit 1
fi
if ! ls "$work/artifacts"/crash-* >/dev/null 2>&1; then
  echo "FAIL: the crashing input was not kept in $work/artifacts"
  exit 1
fi
echo "PASS: a clean run exits 0; a crash exits $status with its report and its input"
