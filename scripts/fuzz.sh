#!/usr/bin/env bash
# Builds the libFuzzer target with clang and gives it a short run from seeds made of the
# real form stream and one real picture record. Usage: scripts/fuzz.sh FORM_STREAM [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
form_stream=$1
seconds=${2:-20}

build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAVER_FUZZ=ON \
  -DSAVER_TESTS=OFF -DSAVER_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target form_fuzzer >/dev/null

# Seeds: the first byte picks the reader (odd: form stream, even: picture record).
seeds=$build/seeds
mkdir -p "$seeds"
{ printf '\x01'; cat "$form_stream"; } >"$seeds/form"
picture=res/Picture2.jpg
size=$(stat -c %s "$picture")
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
{ printf '\x00\x0aTJPEGImage'; le32 "$size"; cat "$picture"; } >"$seeds/picture"

# New inputs found by the run go to a scratch corpus; the seeds stay as they are.
corpus=$build/corpus
mkdir -p "$corpus"
echo "Fuzzing the form and picture readers for ${seconds}s"
"$build/tests/fuzz/form_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  "$corpus" "$seeds" 2>&1 | grep -E "^(stat::number_of_executed_units|==|SUMMARY)|ERROR|Done" || true
# libFuzzer exits non-zero on a crash, leak or timeout.
exit "${PIPESTATUS[0]}"
