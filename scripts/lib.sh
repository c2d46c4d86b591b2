# shellcheck shell=bash
# What the project's scripts share: their own X server, clean-up on exit, waits with a
# deadline, figures over runs, CPU time of a process, the saver's window and its start by an
# idle launcher. Sourced (`source "$root/scripts/lib.sh"`); works with and without `set -e`.
#
# Sourcing it sets the EXIT trap (and makes SIGINT and SIGTERM end the script through it,
# with 130 and 143): a script adds what must be undone with at_exit and kill_at_exit instead
# of a trap of its own.

# The strips through the middle of the saver's three picture frames, as X,Y,W,H: the frames
# stand at the same place on every screen size. All three lit means the saver's window is
# mapped and its first full paint is on the screen.
# shellcheck disable=SC2034,SC2054  # used by the scripts; the commas are inside each word
saver_frames=(10,115,240,4 262,307,238,4 10,500,240,4)

fail() {  # MESSAGE...: the scripts' one way to give up
  echo "FAILED: $*" >&2
  exit 1
}

# --- Clean-up on exit -------------------------------------------------------------------------

lib_exit_first=()  # commands run before the others
lib_exit=()        # commands run last registered first, as a later step may need an earlier
lib_exiting=0

at_exit() {  # [--first] COMMAND [ARG...]: runs COMMAND as the script exits, however it exits
  local first=0 command
  if [ "$1" = --first ]; then
    first=1
    shift
  fi
  command=$(printf '%q ' "$@")
  if [ "$first" -eq 1 ]; then lib_exit_first+=("$command"); else lib_exit+=("$command"); fi
}

lib_kill() {  # SIGNAL PID
  kill "$1" "$2" 2>/dev/null || true
}

kill_at_exit() {  # [-SIGNAL] PID...: ends these processes on exit (SIGTERM unless named)
  local signal=-TERM pid
  if [[ $1 == -* ]]; then
    signal=$1
    shift
  fi
  for pid in "$@"; do at_exit lib_kill "$signal" "$pid"; done
}

spare() {  # PID...: processes waited for already, not to be killed on exit (their numbers may
  # belong to another process by then)
  local pid i
  for pid in "$@"; do
    for i in "${!lib_exit[@]}"; do
      [[ ${lib_exit[i]} != "lib_kill "*" $pid " ]] || unset "lib_exit[i]"
    done
  done
}

lib_run_exit() {
  local status=$? i command
  ((lib_exiting == 0)) || return "$status"
  lib_exiting=1
  set +e
  for command in "${lib_exit_first[@]}"; do eval "$command"; done
  local keys=("${!lib_exit[@]}")
  for ((i = ${#keys[@]} - 1; i >= 0; i--)); do eval "${lib_exit[${keys[i]}]}"; done
  return "$status"
}
trap lib_run_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- Waiting ----------------------------------------------------------------------------------

lib_now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

wait_until() {  # SECONDS COMMAND [ARG...]: polls COMMAND every 20 ms until it succeeds; fails
  # once SECONDS have passed without that
  local deadline=$(($(lib_now_us) + $1 * 1000000))
  shift
  until "$@"; do
    (($(lib_now_us) < deadline)) || return 1
    sleep 0.02
  done
}

wait_for() {  # SECONDS WHAT COMMAND [ARG...]: wait_until, and the script fails at the deadline
  local seconds=$1 what=$2
  shift 2
  wait_until "$seconds" "$@" || fail "$what: not within the deadline"
}

lib_gone() { ! kill -0 "$1" 2>/dev/null; }

# wait_exit PID SECONDS: waits for a child of this shell to end and sets exit_code to its exit
# code. At the deadline it kills the child (SIGKILL, so it cannot end cleanly), reaps it and
# fails. Polled: a watchdog subshell killed right after it was forked could still run the
# script's EXIT trap as it died, which a saver that ends within a few milliseconds of a press
# made happen.
wait_exit() {
  local pid=$1 ended=0
  wait_until "$2" lib_gone "$pid" || ended=1
  [ "$ended" -eq 0 ] || kill -KILL "$pid" 2>/dev/null || true
  exit_code=0
  wait "$pid" || exit_code=$?
  return "$ended"
}

# --- A private X server -----------------------------------------------------------------------

# start_xvfb WIDTH HEIGHT: starts Xvfb at WIDTH x HEIGHT x 24 on a display number it picks
# itself; sets xvfb_display (":N") and xvfb_pid once it accepts connections (it writes its
# number then), within ten seconds, and ends it on exit. DISPLAY is left alone.
start_xvfb() {
  local fd number
  exec {fd}< <(exec Xvfb -displayfd 1 -screen 0 "$1x$2x24" -nolisten tcp -noreset 2>/dev/null)
  xvfb_pid=$!
  kill_at_exit "$xvfb_pid"
  read -r -t 10 number <&"$fd" || { exec {fd}<&-; return 1; }
  exec {fd}<&-
  xvfb_display=:$number
}

# --- The saver on the screen ------------------------------------------------------------------

saver_window_shown() { xdotool search --onlyvisible --name '^TavroSaver01$' >/dev/null 2>&1; }
saver_window_gone() { ! saver_window_shown; }

# start_corner_launcher DIR SAVER WIDTH HEIGHT: xautolock, the desktop's idle launcher, with
# SAVER behind its top-left hot corner (corner delay 1 s), through a locker script that notes
# each start in DIR: the moment xautolock started it in DIR/launches (as `date +%s.%N`), the
# saver's pid in DIR/saver.pid, its exit code in DIR/codes. The pointer is moved out of the
# corner first. The launcher and its saver end on exit.
start_corner_launcher() {
  local dir=$1
  # xautolock runs its locker through sh.
  cat >"$dir/locker" <<EOF
#!/bin/sh
date +%s.%N >>"$dir/launches"
"$2" &
echo \$! >"$dir/saver.pid"
wait \$!
echo \$? >>"$dir/codes"
EOF
  chmod +x "$dir/locker"
  touch "$dir/launches" "$dir/codes"
  xdotool mousemove $(($3 / 2)) $(($4 / 2))
  xautolock -time 60 -locker "$dir/locker" -corners +000 -cornerdelay 1 -cornerredelay 1 &
  kill_at_exit $!
  # The saver before the X server it is a client of.
  at_exit lib_kill_pid_file "$dir/saver.pid"
}
lib_kill_pid_file() { if [ -f "$1" ]; then kill "$(cat "$1")" 2>/dev/null || true; fi; }

lines() { wc -l <"$1"; }
lib_codes_at_least() { [ "$(lines "$1/codes")" -ge "$2" ]; }

# end_launched_saver DIR ROUND X Y: presses at X,Y and fails unless the saver that the corner
# launcher started for the ROUNDth time ends with exit code 0 and its window goes.
end_launched_saver() {
  local code
  xdotool mousemove "$3" "$4" click 1
  wait_for 10 "the saver ending on the press (round $2)" lib_codes_at_least "$1" "$2"
  code=$(tail -n 1 "$1/codes")
  [ "$code" -eq 0 ] || fail "the saver started by xautolock ended with exit code $code"
  wait_for 10 "the saver's window going" saver_window_gone
}

# --- Figures ----------------------------------------------------------------------------------

# median_max FILE COLUMN [FORMAT]: the median and the largest of a column of numbers, given to
# printf as FORMAT (default "%s %s\n": as awk prints them).
median_max() {
  awk -v c="$2" '{ print $c }' "$1" | sort -n | awk -v f="${3:-%s %s\n}" '{ v[NR] = $1 } END {
    printf f, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}

# ratio A B [FORMAT [INSTEAD]]: A / B and a newline, given to printf as FORMAT (default "%s":
# as awk prints it); INSTEAD (default nothing) when B is not above zero.
ratio() {
  awk -v a="$1" -v b="$2" -v f="${3:-%s}" -v o="${4:-}" 'BEGIN {
    if (b > 0) printf f "\n", a / b; else if (o != "") print o }'
}

# cpu_ns PID: time on a CPU of all of a process's threads so far, in nanoseconds, from the
# scheduler's own account (the tick counts of /proc/PID/stat come in 10 ms steps, as coarse
# as a whole figure of a saver at rest). A thread that has ended takes its time with it.
cpu_ns() {
  cat "/proc/$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'
  [ -d "/proc/$1" ]
}

peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# --- Arguments, tools, builds -----------------------------------------------------------------

usage_text() {  # FIRST LAST: the script's own header comment, lines FIRST to LAST
  sed -n "$1,$2p" "$0"
}

# runs_and_seconds ARGS...: the -n RUNS and -s SECONDS options of the benchmarks that measure
# whole processes; sets runs and seconds (10 and 60 unless given), operands to what follows
# the options, and calls the script's usage on anything else.
runs_and_seconds() {
  local option OPTIND=1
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
  [[ $runs =~ ^[1-9][0-9]*$ && $seconds =~ ^[1-9][0-9]*$ ]] || usage
  operands=("$@")
}

# need_tools NAME TOOL:PACKAGE...: says which tool is missing and the Debian package that
# brings it, as NAME, and returns 1 if any is.
need_tools() {
  local name=$1 tool missing=0
  shift
  for tool in "$@"; do
    if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "$name: ${tool%%:*} is missing: install the Debian package ${tool##*:}" >&2
    missing=1
    fi
  done
  return "$missing"
}

# build_tree [-j JOBS] DIR [CMAKE_OPTION...] [-- TARGET...]: configures DIR from the
# repository (its configure output kept quiet) and builds the targets, or everything, with
# JOBS compiles at once (all cores by default).
build_tree() {
  local jobs dir options=() targets=()
  jobs=$(nproc)
  if [ "$1" = -j ]; then
    jobs=$2
    shift 2
  fi
  dir=$1
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  targets=("$@")
  cmake -S "$lib_root" -B "$dir" "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" ${targets[@]+--target "${targets[@]}"}
}

lib_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
