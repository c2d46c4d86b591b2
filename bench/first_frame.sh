#!/usr/bin/env bash
# Start-up and exit latency of the saver on a private Xvfb at 1920 x 1080 x 24.
#
# Each of RUNS runs `xshot --launch` starts the saver and measures, on CLOCK_MONOTONIC:
#   frame: just before the exec -> all three picture frames lit on the screen (polled with
#          XGetImage every 2 ms: the window is mapped and its first full paint is shown);
#   exit:  an XTest press of button 1 -> waitpid sees the saver gone (exit code must be 0);
#   dark:  the same press -> the frames dark again: the window has left the screen, which
#          may come before the process has given back its memory and ended.
#          The press comes as soon as the frame is seen, so it is the first press after
#          start-up, while the saver may still be busy with what follows its first frame.
# With PEER_COMMAND (another program that fills the screen, e.g. "xmessage -geometry
# 1920x1080+0+0 x"), its exec -> first lit frame is measured the same way, the peer's runs
# taking turns with the saver's so both see the same load; the ratio of the medians follows.
#   -a AREAS  what must be lit in the peer's first frame, as "X,Y,W,H ..." (a tenth of each
#             area not black); default: a strip across the middle of the screen. "frames":
#             the saver's three picture frames.
#   -p        end the peer with a press, as the saver (exit code must be 0); default SIGTERM.
#   -w AREAS  wait for these areas of the saver instead of its picture frames, e.g. a place
#             the rising message reaches only after a while, for the press of a saver that
#             has been running ("frame" is then the time until they are lit).
#   -m COUNT  COUNT monitors of 1920 x 1080 side by side (RandR), the first one primary: the
#             saver's frames on it, and a black cover on each other one to make and take away.
# Figures are wall-clock: on a loaded machine, compare runs made together.
#
# Usage: bench/first_frame.sh [-n RUNS] [-a AREAS] [-p] [-w AREAS] [-m COUNT] SAVER [PEER_COMMAND]
#   needs tools/xshot: cmake ... -DSAVER_XSHOT=ON; cmake --build DIR --target TavroSave01 xshot
#   XSHOT=path overrides where xshot is looked for (default: tools/xshot beside SAVER's src/).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
usage() { usage_text 2 24; exit 2; }
width=1920
height=1080
frames=("${saver_frames[@]}")
runs=10
peerAreas=("0,$((height / 2 - 2)),$width,4")
peerPress=()
saverAreas=("${frames[@]}")
monitors=1
while getopts n:a:pw:m: option; do
  case $option in
    n) runs=$OPTARG ;;
    a) if [ "$OPTARG" = frames ]; then peerAreas=("${frames[@]}"); else read -r -a peerAreas <<<"$OPTARG"; fi ;;
    p) peerPress=(--press "$((width / 2)),$((height / 3))") ;;
    w) read -r -a saverAreas <<<"$OPTARG" ;;
    m) monitors=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
[[ $monitors =~ ^[1-9]$ ]] || usage
saver=$(realpath "$1")
peer=${2:-}
xshot=${XSHOT:-$(dirname "$saver")/../tools/xshot}
[ -x "$xshot" ] || { echo "no xshot at $xshot (set XSHOT)" >&2; exit 2; }
# xshot's own deadline for each of the frame and the exit.
deadlineMs=20000

work=$(mktemp -d)
at_exit rm -rf "$work"
# xshot kills what it started when its deadline passes; the X server going ends the rest.
start_xvfb "$((width * monitors))" "$height" || fail "Xvfb did not start"
export DISPLAY=$xvfb_display
if [ "$monitors" -gt 1 ]; then
  # The first monitor takes the output, and with it the output's primary flag.
  xrandr --output screen --primary
  for ((m = 0; m < monitors; m++)); do
    output=none
    [ "$m" -gt 0 ] || output=screen
    xrandr --setmonitor "M$m" "$width/508x$height/286+$((m * width))+0" "$output" >/dev/null
  done
  [ "$(xrandr --listmonitors | head -1)" = "Monitors: $monitors" ] || fail "RandR did not take the monitors"
fi

stats() { median_max "$1" "$2" "median %.1f max %.1f"; }  # FILE COLUMN

[ -z "$peer" ] || read -r -a command <<<"$peer"
for ((run = 1; run <= runs; run++)); do
  "$xshot" --launch "$deadlineMs" --press "$((width / 2)),$((height / 3))" "${saverAreas[@]}" -- \
    "$saver" >>"$work/saver" || fail "run $run: no frame, no exit or a non-zero exit code"
  [ -n "$peer" ] || continue
  "$xshot" --launch "$deadlineMs" "${peerPress[@]}" "${peerAreas[@]}" -- "${command[@]}" \
    >>"$work/peer" || fail "peer run $run: no frame, or it did not end as asked"
done
echo "saver: $runs runs (ms)"
echo "  exec->frame $(stats "$work/saver" 1); press->gone $(stats "$work/saver" 2);" \
  "press->dark $(stats "$work/saver" 3)"

if [ -n "$peer" ]; then
  echo "peer ($peer): $runs runs (ms)"
  ending=SIGTERM
  [ ${#peerPress[@]} -eq 0 ] || ending=press
  echo "  exec->frame $(stats "$work/peer" 1); $ending->gone $(stats "$work/peer" 2);" \
    "$ending->dark $(stats "$work/peer" 3)"
  median() { median_max "$1" 1 "%.1f"; }
  echo "exec->frame median ratio saver/peer: $(ratio "$(median "$work/saver")" \
    "$(median "$work/peer")" %.2f)"
fi
