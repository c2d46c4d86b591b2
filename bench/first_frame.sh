#!/usr/bin/env bash
# Start-up and exit latency of the saver on a private Xvfb at 1920 x 1080 x 24.
#
# Each of RUNS runs `xshot --launch` starts the saver and measures, on CLOCK_MONOTONIC:
#   frame: just before the exec -> all three picture frames lit on the screen (polled with
#          XGetImage every 2 ms: the window is mapped and its first full paint is shown);
#   exit:  an XTest press of button 1 -> waitpid sees the saver gone (exit code must be 0).
# With PEER_COMMAND (another program that fills the screen with a non-black window, e.g.
# "xmessage -geometry 1920x1080+0+0 x"), its exec -> first non-black frame (a tenth of the
# center strip lit) is measured the same way, ended by SIGTERM, and the ratio of the
# medians is printed. Figures are wall-clock: on a loaded machine, compare runs made together.
#
# Usage: bench/first_frame.sh [-n RUNS] SAVER [PEER_COMMAND]
#   needs tools/xshot: cmake ... -DSAVER_XSHOT=ON; cmake --build DIR --target TavroSave01 xshot
#   XSHOT=path overrides where xshot is looked for (default: tools/xshot beside SAVER's src/).
set -euo pipefail
runs=10
if [ "${1:-}" = -n ]; then
  runs=$2
  shift 2
fi
[ $# -ge 1 ] || { sed -n '2,16p' "$0"; exit 2; }
saver=$(realpath "$1")
peer=${2:-}
xshot=${XSHOT:-$(dirname "$saver")/../tools/xshot}
[ -x "$xshot" ] || { echo "no xshot at $xshot (set XSHOT)" >&2; exit 2; }
width=1920
height=1080
# Strips through the middle of the three picture frames, as X,Y,W,H.
frames=(10,115,240,4 262,307,238,4 10,500,240,4)
center=0,$((height / 2 - 2)),$width,4

fail() { echo "FAILED: $*" >&2; exit 1; }
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
exec 3< <(Xvfb -displayfd 1 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3 || fail "Xvfb did not start"
export DISPLAY=":$number"

stats() {  # FILE COLUMN -> "median M max X"
  awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END {
    printf "median %.1f max %.1f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}

echo "saver: $runs runs (ms)"
for ((run = 1; run <= runs; run++)); do
  "$xshot" --launch 20000 --press $((width / 2)),$((height / 3)) "${frames[@]}" -- "$saver" \
    >>"$work/saver" || fail "run $run: no frame, no exit or a non-zero exit code"
done
echo "  exec->frame $(stats "$work/saver" 1); press->gone $(stats "$work/saver" 2)"

if [ -n "$peer" ]; then
  read -r -a command <<<"$peer"
  echo "peer ($peer): $runs runs (ms)"
  for ((run = 1; run <= runs; run++)); do
    "$xshot" --launch 20000 "$center" -- "${command[@]}" >>"$work/peer" ||
      fail "peer run $run: no frame or it did not end on SIGTERM"
  done
  echo "  exec->frame $(stats "$work/peer" 1); SIGTERM->gone $(stats "$work/peer" 2)"
  median() { stats "$1" 1 | awk '{ print $2 }'; }
  awk -v s="$(median "$work/saver")" -v p="$(median "$work/peer")" \
    'BEGIN { printf "exec->frame median ratio saver/peer: %.2f\n", s / p }'
fi
