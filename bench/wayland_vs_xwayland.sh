#!/usr/bin/env bash
# The saver on Wayland itself against the same saver through XWayland, on one private
# headless sway (pixman, one output of 1920 x 1080) with its XWayland, the two ways taking
# turns run after run so both see the same load:
#   frame:   just before the exec -> all three picture frames lit on the output, polled
#            with grim (each look takes a few ms: the figure is as coarse, the same for both);
#   CPU:     of the saver, of sway and of Xwayland over a steady stretch of SECONDS after a
#            settling of 5 s;
#   wake-ups: the saver's context switches over the stretch, a second;
#   peak:    the saver's peak resident memory (VmHWM).
# SIGTERM then ends the saver; its exit code must be 0. Printed: the median of each figure
# over RUNS runs for each way, side by side, and Wayland's as a ratio of XWayland's.
# sway will not run as root and the script needs root to start it as nobody.
#
# Usage: bench/wayland_vs_xwayland.sh [-n RUNS=3] [-s SECONDS=30] SAVER
#   e.g. cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
#        cmake --build build/release --target TavroSave01
#        bench/wayland_vs_xwayland.sh build/release/src/TavroSave01
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
usage() { usage_text 2 17; exit 2; }
runs_and_seconds -n 3 -s 30 "$@"
[ ${#operands[@]} -eq 1 ] || usage
saver=$(realpath "${operands[0]}")
need_tools "$0" sway:sway Xwayland:xwayland xhost:x11-xserver-utils grim:grim \
  setpriv:util-linux || exit 2
[ "$(id -u)" -eq 0 ] || fail "sway is started as nobody, which needs root"
width=1920
height=1080
settle=5

# sway's folder: its configuration, and a runtime folder only nobody may use.
work=$(mktemp -d)
at_exit rm -rf "$work"
chmod 755 "$work"
mkdir -m 700 "$work/runtime"
chown nobody:nogroup "$work/runtime"
# sway's own DISPLAY is its XWayland's once that listens; written once root may connect.
cat >"$work/config" <<EOF
output HEADLESS-1 resolution ${width}x$height position 0 0
xwayland enable
exec sh -c 'xhost +si:localuser:root >/dev/null && echo "\$DISPLAY" >$work/runtime/display.part && mv $work/runtime/display.part $work/runtime/display'
EOF
chmod 644 "$work/config"
env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK XDG_RUNTIME_DIR="$work/runtime" HOME="$work" \
  WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$work/config" \
  >"$work/sway.log" 2>&1 &
sway_pid=$!
kill_at_exit "$sway_pid"
wait_for 15 "sway's XWayland" test -s "$work/runtime/display"
x_display=$(cat "$work/runtime/display")
socket=$(basename "$(find "$work/runtime" -maxdepth 1 -name 'wayland-[0-9]' -type s | head -n 1)")
# wlroots starts Xwayland detached from sway: found by the display it serves.
xwayland_pid=$(pgrep -f "^Xwayland $x_display( |\$)" | head -n 1) || fail "no Xwayland for $x_display"
export XDG_RUNTIME_DIR=$work/runtime

# strip_bytes X,Y,W,H: the strip's pixels on the output now, as raw RGB.
strip_bytes() {
  local x y w h
  IFS=, read -r x y w h <<<"$1"
  WAYLAND_DISPLAY=$socket grim -t ppm -g "$x,$y ${w}x$h" - 2>/dev/null | tail -c "$((w * h * 3))"
}
# The strips as the desktop shows them, with no saver up: a strip is lit once a tenth of its
# bytes differ from that (sway's background is grey, not black).
for ((i = 0; i < ${#saver_frames[@]}; i++)); do strip_bytes "${saver_frames[i]}" >"$work/bare$i"; done
strip_lit() {  # INDEX into saver_frames
  local w h
  IFS=, read -r _ _ w h <<<"${saver_frames[$1]}"
  strip_bytes "${saver_frames[$1]}" >"$work/now"
  [ "$(cmp -l "$work/bare$1" "$work/now" 2>/dev/null | wc -l)" -ge $((w * h * 3 / 10)) ]
}
frames_lit() {
  local i
  for ((i = 0; i < ${#saver_frames[@]}; i++)); do strip_lit "$i" || return 1; done
}
frames_bare() { ! strip_lit 0; }
switches() {  # context switches of all of a process's threads so far
  cat "/proc/$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# measure WAY: one run of the saver the WAY given (wayland or xwayland), its figures as one
# line in $work/WAY: frame ms, saver CPU s, sway CPU s, Xwayland CPU s, wake-ups a second,
# peak kB.
measure() {
  local way=$1 start frame pid s0 w0 x0 k0 s1 w1 x1 k1 peak
  wait_for 10 "the desktop bare before a run" frames_bare
  start=$(lib_now_us)
  if [ "$way" = wayland ]; then
    env -u DISPLAY -u XSCREENSAVER_WINDOW WAYLAND_DISPLAY="$socket" "$saver" &
  else
    env -u XSCREENSAVER_WINDOW WAYLAND_DISPLAY= DISPLAY="$x_display" "$saver" &
  fi
  pid=$!
  kill_at_exit "$pid"
  wait_for 20 "the saver's frames on the output ($way)" frames_lit
  frame=$((($(lib_now_us) - start) / 1000))
  sleep "$settle"
  if ! { s0=$(cpu_ns "$pid") && w0=$(cpu_ns "$sway_pid") && x0=$(cpu_ns "$xwayland_pid"); }; then
    fail "the saver or sway ended before the stretch ($way)"
  fi
  k0=$(switches "$pid")
  sleep "$seconds"
  if ! { s1=$(cpu_ns "$pid") && w1=$(cpu_ns "$sway_pid") && x1=$(cpu_ns "$xwayland_pid"); }; then
    fail "the saver or sway ended during the stretch ($way)"
  fi
  k1=$(switches "$pid")
  peak=$(peak_rss_kb "$pid")
  kill -TERM "$pid"
  wait_exit "$pid" 10 || fail "the saver did not end on SIGTERM ($way)"
  spare "$pid"
  [ "$exit_code" -eq 0 ] || fail "the saver ended with exit code $exit_code ($way)"
  awk -v f="$frame" -v s="$((s1 - s0))" -v w="$((w1 - w0))" -v x="$((x1 - x0))" \
    -v k="$((k1 - k0))" -v n="$seconds" -v p="$peak" \
    'BEGIN { printf "%d %.3f %.3f %.3f %.1f %d\n", f, s / 1e9, w / 1e9, x / 1e9, k / n, p }' \
    >>"$work/$way"
}

for ((run = 1; run <= runs; run++)); do
  measure wayland
  measure xwayland
done

echo "$runs runs a way; steady stretch $seconds s; medians"
printf "%-26s %12s %12s %16s\n" "" Wayland XWayland "Wayland/XWayland"
column=1
for figure in "exec->frame (ms)" "saver CPU (s)" "sway CPU (s)" "Xwayland CPU (s)" \
  "saver wake-ups a second" "saver peak resident (kB)"; do
  native=$(median_max "$work/wayland" "$column" "%s")
  through=$(median_max "$work/xwayland" "$column" "%s")
  printf "%-26s %12s %12s %16s\n" "$figure" "$native" "$through" \
    "$(ratio "$native" "$through" "%.2f" "-")"
  column=$((column + 1))
done
