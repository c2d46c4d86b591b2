#!/usr/bin/env bash
# Starts and ends the real saver many times on a private Xvfb, at random moments, ending it
# each time another way: a mouse press, SIGTERM, a window manager's close request, and OK on
# the error box of the test-only build with a broken picture record. Reports each cycle that
# went wrong (exit code, signal, still running 3 s after the ending action, windows left on
# the screen) and exits non-zero if any did.
#
#   scripts/soak.sh [-n CYCLES] [--exe PATH] [--seed N]
#
# Without --exe it builds what it runs in build/soak. With --exe, the error-box saver and
# the close-request helper come from the same build tree (tests/TavroSave01_errorbox,
# tools/xclose).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

cycles=100
exe=
seed=$$
while [ $# -gt 0 ]; do
  case "$1" in
    -n) cycles=$2; shift 2 ;;
    --exe) exe=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h|--help) usage_text 2 13 | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
if ! [[ $cycles =~ ^[1-9][0-9]*$ ]]; then
  echo "soak.sh: -n wants a positive number" >&2
  exit 2
fi

if [ -z "$exe" ]; then
  build=build/soak
  build_tree "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAVER_BENCH=OFF -- \
    TavroSave01 TavroSave01_errorbox xclose >/dev/null
  exe=$build/src/TavroSave01
fi
tree=$(cd "$(dirname "$exe")/.." && pwd)
box_exe=$tree/tests/TavroSave01_errorbox
xclose=$tree/tools/xclose
for program in "$exe" "$box_exe" "$xclose"; do
  if [ ! -x "$program" ]; then
    echo "soak.sh: $program is missing (build it in that tree)" >&2
    exit 2
  fi
done

# Leaks of the X libraries themselves are not ours (for sanitizer builds).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
width=1024
height=768
work=$(mktemp -d)
at_exit rm -rf "$work"
start_xvfb "$width" "$height" || { echo "soak.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$xvfb_display
RANDOM=$seed

# Prints "id x y width height" of a viewable window of the saver's title that is (full) the
# whole screen or (box) smaller; fails if there is none yet.
find_window() {
  local ids id x y w h
  ids=$(xdotool search --onlyvisible --name '^TavroSaver01$' 2>/dev/null) || return 1
  for id in $ids; do
    read -r x y w h < <(xdotool getwindowgeometry --shell "$id" 2>/dev/null |
      awk -F= '$1 == "X" {x = $2} $1 == "Y" {y = $2} $1 == "WIDTH" {w = $2}
               $1 == "HEIGHT" {h = $2} END {print x + 0, y + 0, w + 0, h + 0}')
    if { [ "$1" = full ] && [ "$w" -eq "$width" ]; } ||
       { [ "$1" = box ] && [ "$w" -gt 0 ] && [ "$w" -lt "$width" ]; }; then
      echo "$id $x $y $w $h"
      return 0
    fi
  done
  return 1
}

# Done once such a window is there (printed) or the saver has ended (nothing printed).
window_or_end() {
  find_window "$1" || ! kill -0 "$saver_pid" 2>/dev/null
}

ways=(press sigterm close box)
declare -A good bad
for way in "${ways[@]}"; do good[$way]=0; bad[$way]=0; done
failures=0

for ((cycle = 1; cycle <= cycles; cycle++)); do
  way=${ways[$(((cycle - 1) % ${#ways[@]}))]}
  log=$work/stderr
  if [ "$way" = box ]; then
    SAVER_TEST_PICTURE=broken "$box_exe" 2>"$log" &
    kind=box
  else
    "$exe" 2>"$log" &
    kind=full
  fi
  saver_pid=$!
  kill_at_exit -KILL "$saver_pid"
  problem=
  if ! window=$(wait_until 15 window_or_end "$kind") || [ -z "$window" ]; then
    problem="no window came up"
    wait_exit "$saver_pid" 0 || true
  else
    read -r id wx wy ww wh <<<"$window"
    sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
    case "$way" in
      press) xdotool mousemove $((RANDOM % width)) $((RANDOM % (height - 40))) click $((RANDOM % 3 + 1)) ;;
      sigterm) kill -TERM "$saver_pid" 2>/dev/null || true ;;
      close) "$xclose" "$id" 2>/dev/null || true ;;
      box) xdotool mousemove $((wx + ww / 2)) $((wy + wh - 23)) click 1 ;;
    esac
    if ! wait_exit "$saver_pid" 3; then
      problem="still running 3 s after the $way"
    fi
  fi
  status=$exit_code
  spare "$saver_pid"
  if [ -z "$problem" ] && [ "$status" -ne 0 ]; then
    if [ "$status" -gt 128 ]; then
      problem="killed by SIG$(kill -l $((status - 128)))"
    else
      problem="exit code $status"
    fi
  fi
  # The server drops a client's windows when it goes; whatever stays mapped is a leftover.
  left=$(xwininfo -root -children | sed -n 's/^ *\([0-9]*\) child.*/\1/p')
  if [ -z "$problem" ] && [ "${left:-0}" -ne 0 ]; then
    problem="$left window(s) left on the screen"
  fi
  if [ -n "$problem" ]; then
    bad[$way]=$((bad[$way] + 1))
    failures=$((failures + 1))
    echo "cycle $cycle ($way): $problem" >&2
    sed 's/^/    /' "$log" | head -n 20 >&2
  else
    good[$way]=$((good[$way] + 1))
  fi
done

echo "soak: $cycles cycles of $exe (seed $seed)"
for way in "${ways[@]}"; do
  echo "  $way: ${good[$way]} clean, ${bad[$way]} bad"
done
echo "$((cycles - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
