#!/usr/bin/env bash
# The saver's whole-process figures beside what its toolkit and X alone cost, measured in one
# go on this machine: the saver, bench/floor/sdl_floor (SDL2 showing the window as the SDL
# port does, then the saver's steady schedule with nothing of the saver) and
# bench/floor/xlib_floor (the same straight on Xlib and MIT-SHM, the lower bound for any
# toolkit). A target for the saver below its floor cannot be met by changing the saver.
#
#   exec->frame: bench/first_frame.sh, once per floor program as its peer, so the saver runs
#                twice (its row shows both medians, beside sdl_floor / beside xlib_floor);
#   steady CPU, Xvfb, peak RSS: bench/process_measure.sh for all three at the same time,
#                each on its own Xvfb, so they share the machine's load.
#
# Usage: bench/floors.sh [-n RUNS] [-s SECONDS] BUILD_DIR
#   RUNS starts per program (default 10), SECONDS of steady running (default 60).
#   BUILD_DIR: cmake -S . -B DIR -DCMAKE_BUILD_TYPE=Release -DSAVER_BENCH=ON -DSAVER_XSHOT=ON
#              cmake --build DIR --target TavroSave01 xshot sdl_floor xlib_floor
set -euo pipefail
usage() { sed -n '2,16p' "$0"; exit 2; }
runs=10
seconds=60
while getopts n:s: option; do
  case $option in
    n) runs=$OPTARG ;;
    s) seconds=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
build=$(realpath "$1")
bench=$(dirname "$(realpath "$0")")
saver=$build/src/TavroSave01
floors=(sdl_floor xlib_floor)
for program in "$saver" "${floors[@]/#/$build/bench/floor/}" "$build/tools/xshot"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; usage; }
done
export XSHOT=$build/tools/xshot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One after the other: each start is timed alone.
for floor in "${floors[@]}"; do
  "$bench/first_frame.sh" -n "$runs" "$saver" "$build/bench/floor/$floor" | tee "$work/frame.$floor"
done

echo "steady running: $seconds s each, all three at once"
names=(TavroSave01 "${floors[@]}")
pids=()
for name in "${names[@]}"; do
  program=$saver
  [ "$name" = TavroSave01 ] || program=$build/bench/floor/$name
  "$bench/process_measure.sh" "$program" "$seconds" >"$work/process.$name" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  wait "${pids[$i]}" || { echo "FAILED: process_measure.sh ${names[$i]}" >&2; failed=1; }
  sed "s/^/  ${names[$i]}: /" "$work/process.${names[$i]}"
done
[ "$failed" -eq 0 ] || exit 1

median() {  # first_frame.sh's output, 1 for the saver or 2 for the peer -> exec->frame median
  awk -v n="$2" '/exec->frame median/ && ++seen == n { print $3 }' "$1"
}
steady() {  # process_measure.sh's output -> "PROGRAM_PER_30S XVFB_PER_30S"
  sed -n 's/^steady .*(\([0-9.]*\) per 30 s), Xvfb .*(\([0-9.]*\) per 30 s)$/\1 \2/p' "$1"
}
peak() {  # process_measure.sh's output -> peak resident set in MB
  awk -F': ' '/Maximum resident/ { printf "%.1f", $2 / 1024 }' "$1"
}

echo
printf '%-12s | %-22s | %-19s | %-17s | %s\n' program "exec->frame median ms" \
  "steady CPU s / 30 s" "Xvfb CPU s / 30 s" "peak RSS MB"
for name in "${names[@]}"; do
  if [ "$name" = TavroSave01 ]; then
    frame="$(median "$work/frame.sdl_floor" 1) / $(median "$work/frame.xlib_floor" 1)"
  else
    frame=$(median "$work/frame.$name" 2)
  fi
  read -r cpu xvfb <<<"$(steady "$work/process.$name")"
  printf '%-12s | %-22s | %-19s | %-17s | %s\n' "$name" "$frame" "$cpu" "$xvfb" \
    "$(peak "$work/process.$name")"
done
