#!/usr/bin/env bash
# The Windows saver (TavroSave01.scr) under Wine beside the Linux saver, measured in one go on
# this machine, each on Xvfb at 1920 x 1080 x 24 under openbox (a Windows desktop always has a
# window manager, so the Linux saver gets one too):
#
#   exec->frame, press->gone: `xshot --launch` as in bench/first_frame.sh (all three picture
#       frames lit; then a press, and the exit code must be 0), RUNS runs per side taking
#       turns on one Xvfb so both see the same load; median and max. Wine is timed twice,
#       each case paired with Linux runs of its own:
#         cold  Wine's session ended before each run: the run includes starting wineserver,
#               the desktop process (explorer.exe) and Wine's services;
#         warm  a session already up on that display, as on a running Windows system: an
#               idle cmd.exe keeps its desktop between runs.
#       One start of each side, not counted, comes first, so the page cache holds both. A
#       press the saver misses (it runs on until xshot's deadline kills it) is counted, and
#       the run made again, three tries at most.
#   steady running: both savers at the same time, each on its own Xvfb; CPU seconds per 30 s
#       over SECONDS, from 5 s after both showed their first frame.
#       Linux: the saver and its Xvfb. Wine: the .scr's process (wine execs the Windows
#       program in the process it was started as), wineserver, Wine's other processes of the
#       prefix summed (each also listed), and its Xvfb. Peak resident memory (VmHWM) of each
#       saver's process. A press then ends both; their exit codes must be 0.
# Ratios are Wine / Linux. Figures are wall-clock and CPU time on a shared machine: compare
# figures of one run of this script, never across runs.
#
# Usage: bench/wine_measure.sh [-n RUNS] [-s SECONDS] LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#   RUNS starts per side and case (default 10), SECONDS of steady running (default 60).
#   LINUX_BUILD_DIR: cmake -S . -B DIR -DCMAKE_BUILD_TYPE=Release -DSAVER_BENCH=ON
#                          -DSAVER_XSHOT=ON -DSAVER_TESTS=OFF
#                    cmake --build DIR -j2 --target TavroSave01 xshot
#   WINDOWS_BUILD_DIR: the cross build holding src/TavroSave01.scr (scripts/windows_test.sh).
#   WINEPREFIX: the prefix to run it in; default WINDOWS_BUILD_DIR/bench-wineprefix, made by
#       scripts/wine_prefix.sh when missing. Its Wine session is ended before and after use.
#       Wine runs with the prefix's fontconfig file: it sees the fonts of a Windows without
#       extra fonts, as in the tests, while the Linux saver sees this machine's.
# Exits 1 if a measurement fails (no frame, a non-zero exit code, a press lost three times in
# a row, a saver gone before the stretch is over); figures are reported, never judged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
usage() { usage_text 2 37; exit 2; }
runs_and_seconds "$@"
[ ${#operands[@]} -eq 2 ] || usage
linux=$(realpath "${operands[0]}")
windows=$(realpath "${operands[1]}")
saver=$linux/src/TavroSave01
xshot=$linux/tools/xshot
scr=$windows/src/TavroSave01.scr
for file in "$saver" "$xshot" "$scr"; do
  [ -f "$file" ] || { echo "no $file: build it first" >&2; usage; }
done
need_tools wine_measure Xvfb:xvfb openbox:openbox wine:wine wineserver:wine64 xdotool:xdotool \
  xmessage:x11-utils xwininfo:x11-utils || exit 2

width=1920
height=1080
press=$((width / 2)),$((height / 3))
frames=("${saver_frames[@]}")
# xshot's deadline for each of the frame and the exit: a cold start takes two or three
# seconds on a busy machine, and a lost press costs one deadline.
deadlineMs=15000
settle=5

prefix=${WINEPREFIX:-$windows/bench-wineprefix}
prefix=$(realpath -m "$prefix")
# The tests run in that prefix at any time; ending its session would end their saver.
if [ "$prefix" = "$windows/wineprefix" ]; then
  echo "wine_measure: $prefix is the tests' prefix: set WINEPREFIX to another" >&2
  exit 2
fi
if [ ! -e "$prefix" ]; then
  "$root/scripts/wine_prefix.sh" "$prefix" >/dev/null 2>&1 ||
    { echo "wine_measure: scripts/wine_prefix.sh $prefix failed" >&2; exit 1; }
fi
# A folder that is not a prefix is left alone: wine_prefix.sh would delete it first.
[ -f "$prefix/system.reg" ] || { echo "wine_measure: $prefix is not a Wine prefix" >&2; exit 2; }
fonts_conf=$prefix/fontconfig/fonts.conf
if [ ! -f "$fonts_conf" ]; then
  echo "wine_measure: $prefix has no $fonts_conf: remove the prefix to have it made anew" >&2
  exit 2
fi
# Every start of Wine, so it sees no font of this machine but DejaVu.
wine=(env "FONTCONFIG_FILE=$fonts_conf" wine)
# Everything below that runs wine runs it in this prefix. The X servers and openbox carry the
# variables too, but only Wine's own executables are counted as Wine's processes.
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all

end_session() {  # ends the prefix's Wine session and waits until wineserver is gone
  timeout 10 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null
}

work=$(mktemp -d)
at_exit rm -rf "$work"
keeper=
end_wine() {
  # Ends the Windows savers too, before their X server goes. A new session must not find this
  # one's desktop bound to an X server that is gone.
  end_session || echo "wine_measure: Wine's session in $prefix did not end" >&2
  [ -z "$keeper" ] || wait "$keeper" 2>/dev/null || true
}
at_exit --first end_wine

display=
xvfb=
openbox_framed() {  # the probe's parent is the root window until openbox frames it
  local tree
  tree=$(DISPLAY=$display xwininfo -name wm-probe -tree 2>/dev/null) &&
    [[ $tree =~ Parent\ window\ id:\ 0x[0-9a-f]+\ \(has\ no\ name\) ]]
}
start_screen() {  # starts an Xvfb with openbox on it; sets display and xvfb
  start_xvfb "$width" "$height" || fail "Xvfb did not start"
  display=$xvfb_display
  xvfb=$xvfb_pid
  # No session manager to register with, and no user configuration to depend on.
  DISPLAY=$display openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml \
    >/dev/null 2>&1 &
  kill_at_exit $!
  # openbox is up once it frames a window that is mapped. One mapped while it is starting may
  # stay unframed for good: each probe gets two seconds, then the next one is mapped.
  local deadline=$((SECONDS + 15)) probe framed
  while [ "$SECONDS" -lt "$deadline" ]; do
    DISPLAY=$display xmessage -title wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
    probe=$!
    framed=0
    wait_until 2 openbox_framed || framed=1
    kill "$probe"
    wait "$probe" 2>/dev/null || true
    [ "$framed" -ne 0 ] || return 0
  done
  fail "openbox did not come up on $display"
}

# /proc/PID/stat after the name, which may hold spaces: $1 is the state.
running() {  # whether a process is there and not a zombie waiting for its parent
  local state
  state=$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}
per30() {  # NANOSECONDS of CPU time -> CPU seconds per 30 s of the stretch
  awk -v u="$1" -v s="$seconds" 'BEGIN { printf "%.3f", u * 30 / s / 1e9 }'
}
megabytes() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
wine_processes() {  # "PID NAME" of each of Wine's executables running in the prefix
  local dir exe
  for dir in /proc/[0-9]*; do
    exe=$(readlink "$dir/exe" 2>/dev/null) || continue
    [[ ${exe##*/} == wine* ]] || continue
    if grep -qxzF "WINEPREFIX=$prefix" "$dir/environ" 2>/dev/null; then
      echo "${dir#/proc/} $(cat "$dir/comm" 2>/dev/null || echo gone)"
    fi
  done
}
end_by_press() {  # DISPLAY PID WHAT: presses a second apart until the saver ends, with status 0
  local presses=0 polls=0 status=0
  while running "$2"; do
    if ((polls % 50 == 0)); then
      ((presses < 10)) || fail "$3: still running after $presses presses"
      DISPLAY=$1 xdotool mousemove "${press%,*}" "${press#*,}" click 1
      presses=$((presses + 1))
    fi
    polls=$((polls + 1))
    sleep 0.02
  done
  wait "$2" || status=$?
  [ "$status" -eq 0 ] || fail "$3: ended with status $status after a press"
  # These presses are not timed: one that was lost is told, not failed.
  [ "$presses" -eq 1 ] || echo "$3: ended on press $presses, the ones before were lost"
}
stats() { median_max "$1" "$2" "%.1f %.1f\n"; }  # FILE COLUMN
timed() {  # WHAT NAME COMMAND...: one start and press, timed into $work/NAME
  local what=$1 name=$2 try
  shift 2
  # A press that is lost leaves the saver running until xshot's deadline kills it: the run is
  # made again, and the loss counted.
  for ((try = 1; try <= 3; try++)); do
    [ "$name" != wine.cold ] || end_session || fail "$what: Wine's session did not end"
    if "$xshot" --launch "$deadlineMs" --press "$press" "${frames[@]}" -- "$@" \
      >>"$work/$name" 2>"$work/error"; then
      return
    fi
    grep -q 'did not end' "$work/error" ||
      { cat "$work/error" >&2; fail "$what: no frame or a non-zero exit code"; }
    echo "$what: the saver ran on after the press, killed after $deadlineMs ms"
    echo "$what" >>"$work/lost.$name"
  done
  fail "$what: the press was lost $((try - 1)) times in a row"
}
lost() { if [ -f "$work/lost.$1" ]; then wc -l <"$work/lost.$1"; else echo 0; fi; }
echo "load before: $(uptime)"
end_session || fail "Wine's session in $prefix did not end"

# Start and exit, on one screen.
start_screen
export DISPLAY=$display
timed "Linux, not counted" first.linux "$saver"
timed "Wine cold, not counted" first.wine "${wine[@]}" "$scr" /s
end_session || fail "Wine's session did not end"
for ((run = 1; run <= runs; run++)); do
  timed "Linux run $run beside cold" linux.cold "$saver"
  timed "Wine cold run $run" wine.cold "${wine[@]}" "$scr" /s
  # Not while the next Linux run is timed.
  end_session || fail "Wine's session did not end after cold run $run"
done

# Wine closes a desktop about a second after its last user has gone; a saver starting just
# then keeps a window that gets no input. The idle cmd.exe stays one of its users, reading from
# a pipe that nothing writes to and that it holds open itself.
mkfifo "$work/hold"
"${wine[@]}" cmd.exe 0<>"$work/hold" >/dev/null 2>&1 &
keeper=$!
# Its first saver, not counted, waits for the session to be up; the press comes from xdotool,
# well after the frame.
"${wine[@]}" "$scr" /s &
warmUp=$!
"$xshot" --wait-lit "$deadlineMs" "${frames[@]}" >/dev/null ||
  fail "Wine warm, not counted: no frame"
end_by_press "$display" "$warmUp" "Wine warm, not counted"
for ((run = 1; run <= runs; run++)); do
  timed "Linux run $run beside warm" linux.warm "$saver"
  kill -0 "$keeper" 2>/dev/null || fail "the cmd.exe that holds the session's desktop ended"
  timed "Wine warm run $run" wine.warm "${wine[@]}" "$scr" /s
done
end_session || fail "Wine's session did not end after the warm runs"
wait "$keeper" 2>/dev/null || true
keeper=

# Steady running: each saver on a screen of its own, the Wine session on the second.
start_screen
linuxDisplay=$display
linuxXvfb=$xvfb
start_screen
wineDisplay=$display
wineXvfb=$xvfb
DISPLAY=$linuxDisplay "$saver" &
linuxPid=$!
kill_at_exit "$linuxPid"
DISPLAY=$wineDisplay "${wine[@]}" "$scr" /s &
winePid=$!
DISPLAY=$linuxDisplay "$xshot" --wait-lit "$deadlineMs" "${frames[@]}" >/dev/null ||
  fail "the Linux saver showed no frame"
DISPLAY=$wineDisplay "$xshot" --wait-lit "$deadlineMs" "${frames[@]}" >/dev/null ||
  fail "the Windows saver showed no frame"
[ "$(cat "/proc/$winePid/comm")" = TavroSave01.scr ] ||
  fail "the Windows saver does not run in the process wine was started as"
sleep "$settle"

check() {  # both savers still running
  running "$linuxPid" || fail "the Linux saver ended before the stretch was over"
  running "$winePid" || fail "the Windows saver ended before the stretch was over"
}
check
linux0=$(cpu_ns "$linuxPid")
linuxX0=$(cpu_ns "$linuxXvfb")
wineX0=$(cpu_ns "$wineXvfb")
declare -A wine0
while read -r pid _; do
  wine0[$pid]=$(cpu_ns "$pid" 2>/dev/null) || unset "wine0[$pid]"
done < <(wine_processes)
sleep "$seconds"
check
linux1=$(cpu_ns "$linuxPid")
linuxX1=$(cpu_ns "$linuxXvfb")
wineX1=$(cpu_ns "$wineXvfb")
linuxPeak=$(peak_rss_kb "$linuxPid")
winePeak=$(peak_rss_kb "$winePid")
# Each Wine process's CPU time over the stretch; one that started during it counts whole.
wineSaver=0
wineServer=0
wineOthers=0
others=
while read -r pid name; do
  now=$(cpu_ns "$pid" 2>/dev/null) || continue
  used=$((now - ${wine0[$pid]:-0}))
  unset "wine0[$pid]"
  if [ "$pid" = "$winePid" ]; then
    wineSaver=$used
  elif [[ $name == wineserver* ]]; then
    wineServer=$((wineServer + used))
  else
    wineOthers=$((wineOthers + used))
    others+="${others:+, }$name $(per30 "$used")"
  fi
done < <(wine_processes)
ended=${#wine0[@]}  # Wine processes gone during the stretch: their last CPU time is lost

end_by_press "$linuxDisplay" "$linuxPid" "the Linux saver, steady"
end_by_press "$wineDisplay" "$winePid" "the Windows saver, steady"
end_session || fail "Wine's session did not end after the steady running"
echo "load after: $(uptime)"

echo
echo "start and exit, ms: median / max of $runs runs; each Wine case has Linux runs of its own"
row='%-6s | %-17s | %-17s | %-6s | %-17s | %-17s | %-6s | %s\n'
# shellcheck disable=SC2059
printf "$row" case "Linux exec->frame" "Wine exec->frame" ratio "Linux press->gone" \
  "Wine press->gone" ratio "presses lost, Linux / Wine"
for case in cold warm; do
  read -r lf lfMax <<<"$(stats "$work/linux.$case" 1)"
  read -r wf wfMax <<<"$(stats "$work/wine.$case" 1)"
  read -r lg lgMax <<<"$(stats "$work/linux.$case" 2)"
  read -r wg wgMax <<<"$(stats "$work/wine.$case" 2)"
  # shellcheck disable=SC2059
  printf "$row" "$case" "$lf / $lfMax" "$wf / $wfMax" "$(ratio "$wf" "$lf" %.2f n/a)" \
    "$lg / $lgMax" "$wg / $wgMax" "$(ratio "$wg" "$lg" %.2f n/a)" \
    "$(lost "linux.$case") / $(lost "wine.$case")"
done
echo "(ratio: Wine / Linux, of the medians; a run whose press was lost was made again)"

echo
echo "steady running, $seconds s after a $settle s settle, both at once: CPU s per 30 s"
linuxSaver=$((linux1 - linux0))
wineAll=$((wineSaver + wineServer + wineOthers))
row='%-26s | %8s | %8s | %s\n'
# shellcheck disable=SC2059
{
  printf "$row" "" Linux Wine "Wine / Linux"
  printf "$row" "saver process" "$(per30 "$linuxSaver")" "$(per30 "$wineSaver")" \
    "$(ratio "$wineSaver" "$linuxSaver" %.2f n/a)"
  printf "$row" wineserver - "$(per30 "$wineServer")" ""
  printf "$row" "other Wine processes" - "$(per30 "$wineOthers")" ""
  printf "$row" "saver, all its processes" "$(per30 "$linuxSaver")" "$(per30 "$wineAll")" \
    "$(ratio "$wineAll" "$linuxSaver" %.2f n/a)"
  printf "$row" Xvfb "$(per30 $((linuxX1 - linuxX0)))" "$(per30 $((wineX1 - wineX0)))" \
    "$(ratio $((wineX1 - wineX0)) $((linuxX1 - linuxX0)) %.2f n/a)"
  printf "$row" "peak RSS of the saver, MB" "$(megabytes "$linuxPeak")" \
    "$(megabytes "$winePeak")" "$(ratio "$winePeak" "$linuxPeak" %.2f n/a)"
}
echo "other Wine processes, CPU s per 30 s: ${others:-none}"
[ "$ended" -eq 0 ] ||
  echo "($ended Wine processes ended during the stretch; their last CPU is not counted)"
