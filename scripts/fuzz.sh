#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes the form and picture readers.
# Usage: scripts/fuzz.sh [SECONDS]   a run of SECONDS (20 by default)
#        scripts/fuzz.sh --merge     folds what earlier runs found into tests/fuzz/corpus
# A run starts from the kept corpus in tests/fuzz/corpus and from seeds made afresh (the
# saver's form with small pictures, small and full-size picture records); what it finds
# goes to build/fuzz/corpus, which the next run on this machine starts from too.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

build=build/fuzz
CXX=clang++ build_tree "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAVER_FUZZ=ON \
  -DSAVER_TESTS=OFF -DSAVER_BENCH=OFF -- form_fuzzer crash_fuzzer make_seeds >/dev/null
fuzzer=$build/tests/fuzz/form_fuzzer
kept=tests/fuzz/corpus
found=$build/corpus
mkdir -p "$kept" "$found"

if [ "${1:-}" = "--merge" ]; then
  merged=$(mktemp -d)
  at_exit rm -rf "$merged"
  "$fuzzer" -merge=1 "$merged" "$kept" "$found" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
  rm -rf "$kept"
  mkdir -p "$kept"
  cp "$merged"/* "$kept"/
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
