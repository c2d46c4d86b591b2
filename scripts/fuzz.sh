#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes the form and picture readers.
# Usage: scripts/fuzz.sh [SECONDS]   a run of SECONDS (20 by default)
#        scripts/fuzz.sh --merge     folds what earlier runs found into tests/fuzz/corpus
# A run starts from the kept corpus in tests/fuzz/corpus and from seeds made afresh (the
# saver's form with small pictures, small and full-size picture records); what it finds
# goes to build/fuzz/corpus, which the next run on this machine starts from too.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAVER_FUZZ=ON \
  -DSAVER_TESTS=OFF -DSAVER_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target form_fuzzer crash_fuzzer make_seeds >/dev/null
fuzzer=$build/tests/fuzz/form_fuzzer
kept=tests/fuzz/corpus
found=$build/corpus
mkdir -p "$kept" "$found"

if [ "${1:-}" = "--merge" ]; then
  merged=$(mktemp -d)
  "$fuzzer" -merge=1 "$merged" "$kept" "$found" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
  rm -rf "$kept"
  mkdir -p "$kept"
  cp "$merged"/* "$kept"/
  rm -rf "$merged"
  echo "tests/fuzz/corpus now holds $(ls "$kept" | wc -l) inputs"
  exit 0
fi
seconds=${1:-20}

# The script must never report a crash as a success: check that first.
(cd "$build" && ctest -R run_fuzzer_reports_crashes --output-on-failure >/dev/null) || {
  echo "The fuzzing script does not report a crashing target; not fuzzing" >&2
  exit 1
}

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"
"$build/tests/fuzz/make_seeds" res "$seeds"

echo "Fuzzing the form and picture readers for ${seconds}s"
scripts/run_fuzzer.sh "$fuzzer" "$seconds" "$found" "$kept" "$seeds"
