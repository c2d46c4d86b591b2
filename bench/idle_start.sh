#!/usr/bin/env bash
# Idle start: how long after the idle launcher fires the saver's first full frame is on the
# screen, on a private Xvfb at 1920 x 1080 x 24; the median of RUNS starts.
#
# xautolock runs the saver from its top-left hot corner (corner delay 1 s) through a locker
# script that notes the moment xautolock starts it ("launch"). `xshot --wait-lit` polls
# the screen every 2 ms and notes the moment all three picture frames show ("frame": the
# window is mapped and its first full paint is on the screen). Reported per run and as
# medians: launch -> frame, the saver's own start; and pointer into the corner -> frame,
# what a person waits, with xautolock's corner delay and its once-a-second polling.
# A press then ends the saver; its exit code must be 0.
#
# Usage: bench/idle_start.sh SAVER XSHOT [RUNS=10]
#   e.g. cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=OFF -DSAVER_XSHOT=ON
#        cmake --build build/release --target TavroSave01 xshot
#        bench/idle_start.sh build/release/src/TavroSave01 build/release/tools/xshot
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
saver=$(realpath "$1")
xshot=$(realpath "$2")
runs=${3:-10}
width=1920
height=1080

work=$(mktemp -d)
at_exit rm -rf "$work"
start_xvfb "$width" "$height" || fail "Xvfb did not start"
export DISPLAY=$xvfb_display
start_corner_launcher "$work" "$saver" "$width" "$height"

echo "run  launch->frame  corner->frame  (seconds)"
for ((run = 1; run <= runs; run++)); do
  "$xshot" --wait-lit 30000 "${saver_frames[@]}" >"$work/frame" &
  watcher=$!
  corner=$(date +%s.%N)
  xdotool mousemove 0 0
  wait "$watcher" || fail "the pictures did not show (run $run)"
  [ "$(lines "$work/launches")" -eq "$run" ] || fail "xautolock did not start the saver once"
  launch=$(tail -n 1 "$work/launches")
  frame=$(cat "$work/frame")
  awk -v r="$run" -v l="$launch" -v c="$corner" -v f="$frame" \
    'BEGIN { printf "%3d  %13.3f  %13.3f\n", r, f - l, f - c }' | tee -a "$work/results"
  end_launched_saver "$work" "$run" $((width / 2)) $((height / 3))
done

median() { median_max "$work/results" "$1" "%s"; }  # of a column of the results
echo "median of $runs: launch->frame $(median 2) s, corner->frame $(median 3) s"
