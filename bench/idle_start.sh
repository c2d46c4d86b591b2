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
saver=$(realpath "$1")
xshot=$(realpath "$2")
runs=${3:-10}
width=1920
height=1080
# Strips through the middle of the three picture frames, as X,Y,W,H.
# shellcheck disable=SC2054  # the commas are inside each X,Y,W,H word
frames=(10,115,240,4 262,307,238,4 10,500,240,4)

fail() { echo "FAILED: $*" >&2; exit 1; }
wait_for() {  # SECONDS WHAT COMMAND...
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what: not within the deadline"
    sleep 0.02
  done
}
saver_gone() { ! xdotool search --onlyvisible --name '^TavroSaver01$' >/dev/null 2>&1; }
lines() { wc -l <"$1"; }

work=$(mktemp -d)
children=()
cleanup() {
  for ((i = ${#children[@]} - 1; i >= 0; i--)); do kill "${children[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 2>/dev/null)
children+=($!)
read -r -t 10 number <&3 || fail "Xvfb did not start"
export DISPLAY=":$number"

cat >"$work/locker" <<EOF
#!/bin/sh
date +%s.%N >>"$work/launches"
"$saver"
echo \$? >>"$work/codes"
EOF
chmod +x "$work/locker"
touch "$work/launches" "$work/codes"
xdotool mousemove $((width / 2)) $((height / 2))
xautolock -time 60 -locker "$work/locker" -corners +000 -cornerdelay 1 -cornerredelay 1 &
children+=($!)

echo "run  launch->frame  corner->frame  (seconds)"
for ((run = 1; run <= runs; run++)); do
  "$xshot" --wait-lit 30000 "${frames[@]}" >"$work/frame" &
  watcher=$!
  corner=$(date +%s.%N)
  xdotool mousemove 0 0
  wait "$watcher" || fail "the pictures did not show (run $run)"
  [ "$(lines "$work/launches")" -eq "$run" ] || fail "xautolock did not start the saver once"
  launch=$(tail -n 1 "$work/launches")
  frame=$(cat "$work/frame")
  awk -v r="$run" -v l="$launch" -v c="$corner" -v f="$frame" \
    'BEGIN { printf "%3d  %13.3f  %13.3f\n", r, f - l, f - c }' | tee -a "$work/results"
  xdotool mousemove $((width / 2)) $((height / 3)) click 1
  wait_for 10 "the saver ending on the press" eval "[ \$(lines '$work/codes') -ge $run ]"
  [ "$(tail -n 1 "$work/codes")" -eq 0 ] || fail "the saver ended with $(tail -n 1 "$work/codes")"
  wait_for 10 "the saver's window going" saver_gone
done

median() {  # of column $1 of the results
  awk -v c="$1" '{ print $c }' "$work/results" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
echo "median of $runs: launch->frame $(median 2) s, corner->frame $(median 3) s"
