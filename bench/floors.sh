#!/usr/bin/env bash
# The saver's whole-process figures beside what X alone costs and beside a peer, measured in
# one go on this machine:
#   bench/floor/xlib_floor   the saver's start-up and steady schedule straight on Xlib and
#                            MIT-SHM, with the whole first frame put: the lower bound for
#                            any toolkit;
#   bench/floor/black_floor  the same on a black background the server clears, putting only
#                            what the saver's first frame lights: the cheapest black start;
#   phosphor                 xscreensaver's terminal hack (Debian: xscreensaver-data-extra),
#                            filling the screen in its own window; skipped when missing.
# A target for the saver below its floor cannot be met by changing the saver.
# With BEFORE, an earlier saver runs in the same go: paired with this one for the start and
# the press, beside it for the steady figures, and every figure is shown before beside after
# with their ratio. The load average is printed beside each stage.
#
#   exec->frame, press->gone: bench/first_frame.sh once per other program as its peer, runs
#       taking turns with the saver's; the saver's row shows its median beside each (xlib /
#       black / phosphor), each ratio is taken within its own pairing. Press->gone is the
#       first press after start-up; phosphor is ended by SIGTERM instead. Then the saver
#       alone, pressed once its message has risen into sight (about 3 s): the press of a
#       saver that has been running.
#   steady CPU, Xvfb CPU, wake-ups, peak RSS, libraries: bench/process_measure.sh for all at
#       the same time, each on its own Xvfb, so they share the machine's load.
#
# Usage: bench/floors.sh [-n RUNS] [-s SECONDS] BUILD_DIR [BEFORE]
#   RUNS starts per program and pairing (default 10), SECONDS of steady running (default 60).
#   BUILD_DIR: cmake -S . -B DIR -DCMAKE_BUILD_TYPE=Release -DSAVER_BENCH=ON -DSAVER_XSHOT=ON
#                    -DSAVER_TESTS=OFF
#              cmake --build DIR -j2 --target TavroSave01 xshot xlib_floor black_floor
#   BEFORE: a build directory made the same way, or a git commit (e.g. main), whose tree is
#           taken with git archive and built that way in BUILD_DIR/before-COMMIT (kept).
#   phosphor: apt-get install xscreensaver-data-extra (/usr/libexec/xscreensaver/phosphor).
# Exits 1 if a measurement fails; goals not met are reported, not failed.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
usage() { usage_text 2 33; exit 2; }
runs_and_seconds "$@"
[ ${#operands[@]} -eq 1 ] || [ ${#operands[@]} -eq 2 ] || usage
build=$(realpath "${operands[0]}")
bench=$(dirname "$(realpath "$0")")
saver=$build/src/TavroSave01
before=
if [ ${#operands[@]} -eq 2 ]; then
  if [ -d "${operands[1]}" ]; then
    before=$(realpath "${operands[1]}")/src/TavroSave01
  else
    # A commit: its own tree, never the work tree's, built as BUILD_DIR was.
    commit=$(git -C "$lib_root" rev-parse --verify --quiet "${operands[1]}^{commit}") ||
      { echo "BEFORE: no build directory or commit '${operands[1]}'" >&2; usage; }
    tree=$build/before-${commit:0:12}
    if [ ! -x "$tree/build/src/TavroSave01" ]; then
      echo "building ${operands[1]} ($commit) in $tree"
      rm -rf "$tree/source"
      mkdir -p "$tree/source"
      git -C "$lib_root" archive "$commit" | tar -x -C "$tree/source"
      jobs=$(nproc)
      [ "$jobs" -le 8 ] || jobs=8
      cmake -S "$tree/source" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DSAVER_BENCH=ON \
        -DSAVER_XSHOT=ON -DSAVER_TESTS=OFF >/dev/null
      cmake --build "$tree/build" -j "$jobs" --target TavroSave01 >/dev/null
    fi
    before=$tree/build/src/TavroSave01
  fi
  [ -x "$before" ] || { echo "no $before: build it first" >&2; usage; }
fi
floors=(xlib_floor black_floor)
for program in "$saver" "${floors[@]/#/$build/bench/floor/}" "$build/tools/xshot"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; usage; }
done
export XSHOT=$build/tools/xshot
phosphor=/usr/libexec/xscreensaver/phosphor
# Its own top-level window over the whole screen (Xt geometry); its block cursor at the
# top left is the first thing it draws.
phosphorArgs=(-geometry "=1920x1080+0+0")
phosphorAreas="4,12,28,40"
peers=("${floors[@]}")
if [ -x "$phosphor" ]; then
  peers+=(phosphor)
else
  echo "phosphor: not installed ($phosphor; apt-get install xscreensaver-data-extra): skipped"
fi

work=$(mktemp -d)
at_exit rm -rf "$work"
load() { awk '{ print "load " $1 ", " $2 ", " $3 }' /proc/loadavg; }
echo "load before: $(uptime)"

# One pairing after the other: each start is timed alone.
for peer in "${peers[@]}"; do
  if [ "$peer" = phosphor ]; then
    options=(-a "$phosphorAreas")
    command="$phosphor ${phosphorArgs[*]}"
  else
    options=(-a frames -p)
    command=$build/bench/floor/$peer
  fi
  "$bench/first_frame.sh" -n "$runs" "${options[@]}" "$saver" "$command" |
    tee "$work/frame.$peer" || fail "first_frame.sh beside $peer"
done

# The earlier saver as the peer of this one: the same frames, ended by the same press.
if [ -n "$before" ]; then
  echo "beside the saver before ($(load))"
  "$bench/first_frame.sh" -n "$runs" -a frames -p "$saver" "$before" |
    tee "$work/frame.before" || fail "first_frame.sh beside the saver before"
fi

# The rising message's first line, once it is this far above the bottom edge.
risen=551,1040,160,10
"$bench/first_frame.sh" -n "$runs" -w "$risen" "$saver" | sed 's/exec->frame/exec->risen/' |
  tee "$work/running" || fail "first_frame.sh, press while running"

names=(TavroSave01 "${peers[@]}")
[ -z "$before" ] || names+=(before)
children=()
echo "steady running: $seconds s each, all ${#names[@]} at once ($(load))"
for name in "${names[@]}"; do
  case $name in
    TavroSave01) command=("$saver") ;;
    before) command=("$before") ;;
    phosphor) command=("$phosphor" "${phosphorArgs[@]}") ;;
    *) command=("$build/bench/floor/$name") ;;
  esac
  "$bench/process_measure.sh" "${command[0]}" "$seconds" "${command[@]:1}" \
    >"$work/process.$name" 2>&1 &
  children+=($!)
  kill_at_exit $!
done
failed=0
for i in "${!names[@]}"; do
  wait "${children[$i]}" || { echo "FAILED: process_measure.sh ${names[$i]}" >&2; failed=1; }
  sed "s/^/  ${names[$i]}: /" "$work/process.${names[$i]}"
done
spare "${children[@]}"
[ "$failed" -eq 0 ] || exit 1
echo "load after: $(uptime)"

field() {  # first_frame.sh's output, 1 for the saver or 2 for the peer, column -> median
  awk -v n="$2" -v c="$3" '/exec->frame median/ && ++seen == n { print $c }' "$1"
}
steady() {  # process_measure.sh's output -> "PROGRAM_PER_30S XVFB_PER_30S"
  sed -n 's/^steady .*(\([0-9.]*\) per 30 s), Xvfb .*(\([0-9.]*\) per 30 s)$/\1 \2/p' "$1"
}
peak() {  # process_measure.sh's output -> peak resident set in MB
  awk '/^peak resident/ { printf "%.1f", $(NF - 1) / 1024 }' "$1"
}
libraries() { awk '/^shared libraries mapped/ { print $NF }' "$1"; }
wakeups() { sed -n 's/^wake-ups: .*(\([0-9.]*\) per s)$/\1/p' "$1"; }

echo
row='%-11s | %-23s | %-22s | %-22s | %-12s | %-17s | %-10s | %-11s | %s\n'
# shellcheck disable=SC2059
printf "$row" program "exec->frame median ms" "press->gone median ms" "press->dark median ms" \
  "CPU s / 30 s" "Xvfb CPU s / 30 s" "wake-ups/s" "peak RSS MB" ".so mapped"
for name in "${names[@]}"; do
  if [ "$name" = before ]; then
    frame=$(field "$work/frame.before" 2 3)
    gone=$(field "$work/frame.before" 2 8)
    dark=$(field "$work/frame.before" 2 13)
  elif [ "$name" = TavroSave01 ]; then
    frame=
    gone=
    dark=
    for peer in "${peers[@]}"; do
      frame+="${frame:+ / }$(field "$work/frame.$peer" 1 3)"
      gone+="${gone:+ / }$(field "$work/frame.$peer" 1 8)"
      dark+="${dark:+ / }$(field "$work/frame.$peer" 1 13)"
    done
  else
    frame=$(field "$work/frame.$name" 2 3)
    gone=$(field "$work/frame.$name" 2 8)
    dark=$(field "$work/frame.$name" 2 13)
    [ "$name" != phosphor ] || { gone="($gone SIGTERM)"; dark="($dark SIGTERM)"; }
  fi
  read -r cpu xvfb <<<"$(steady "$work/process.$name")"
  # shellcheck disable=SC2059
  printf "$row" "$name" "$frame" "$gone" "$dark" "$cpu" "$xvfb" "$(wakeups "$work/process.$name")" \
    "$(peak "$work/process.$name")" "$(libraries "$work/process.$name")"
done
echo "(the saver's times: beside ${peers[*]}, in that order; before's: beside the saver)"

echo
# The goals, each figure of the saver held against its own: WHAT AFTER GOAL [BEFORE],
# printed with the figure before, the ratio after / before and whether the goal is met.
goal() {
  awk -v what="$1" -v v="$2" -v g="$3" -v b="${4:-}" 'BEGIN {
    was = b == "" ? "" : sprintf("%8.2f ->", b)
    change = (b == "" || b == 0 || v == "") ? "" : sprintf("(x %.2f)", v / b)
    if (v == "") printf "%-48s %11s %8s   goal <= %-5s %s\n", what, was, "n/a", g,
                        "(nothing to divide by)"
    else printf "%-48s %11s %8.2f %-9s goal <= %-5s %s\n", what, was, v, change, g,
                (v <= g ? "met" : "NOT met") }'
}
read -r saverCpu saverXvfb <<<"$(steady "$work/process.TavroSave01")"
read -r floorCpu floorXvfb <<<"$(steady "$work/process.xlib_floor")"
beforeCpu='' beforeXvfb='' beforeWake='' beforePeak='' beforeLibs='' beforeBlack=''
if [ -n "$before" ]; then
  read -r beforeCpu beforeXvfb <<<"$(steady "$work/process.before")"
  beforeCpu=$(ratio "$beforeCpu" "$floorCpu")
  beforeXvfb=$(ratio "$beforeXvfb" "$floorXvfb")
  beforeWake=$(awk -v a="$(wakeups "$work/process.before")" \
    -v b="$(wakeups "$work/process.xlib_floor")" 'BEGIN { print a - b }')
  beforePeak=$(peak "$work/process.before")
  beforeLibs=$(libraries "$work/process.before")
  # Its start beside black_floor's, through the pairing with this saver.
  beforeBlack=$(ratio "$(field "$work/frame.before" 2 3)" "$(field "$work/frame.black_floor" 2 3)")
  echo "before -> after, each figure's ratio after / before:"
fi
if [[ " ${peers[*]} " == *" phosphor "* ]]; then
  goal "exec->frame saver / phosphor" \
    "$(ratio "$(field "$work/frame.phosphor" 1 3)" "$(field "$work/frame.phosphor" 2 3)")" 1.3
else
  echo "exec->frame saver / phosphor: phosphor not installed"
fi
goal "exec->frame saver / black_floor" \
  "$(ratio "$(field "$work/frame.black_floor" 1 3)" "$(field "$work/frame.black_floor" 2 3)")" \
  1.5 "$beforeBlack"
goal "steady CPU saver / xlib_floor" "$(ratio "$saverCpu" "$floorCpu")" 1.5 "$beforeCpu"
goal "steady Xvfb CPU saver's / xlib_floor's" "$(ratio "$saverXvfb" "$floorXvfb")" 1.2 \
  "$beforeXvfb"
goal "wake-ups a second, saver - xlib_floor" \
  "$(awk -v a="$(wakeups "$work/process.TavroSave01")" \
    -v b="$(wakeups "$work/process.xlib_floor")" 'BEGIN { print a - b }')" 1 "$beforeWake"
goal "peak RSS of the saver, MB" "$(peak "$work/process.TavroSave01")" 14 "$beforePeak"
goal "shared libraries mapped by the saver" "$(libraries "$work/process.TavroSave01")" 16 \
  "$beforeLibs"
# Every saver run of every pairing ends on the first press after its start-up; each
# pairing's ratio of medians counts, the worst of them shown.
worst=$(for peer in "${floors[@]}"; do
  ratio "$(field "$work/frame.$peer" 1 13)" "$(field "$work/frame.$peer" 2 13)"
done | sort -n | tail -n 1)
goal "first press->dark saver / floor (worst pairing)" "$worst" 2
if [ -n "$before" ]; then
  for figure in "3 exec->frame" "8 press->gone" "13 press->dark"; do
    read -r column what <<<"$figure"
    printf '%-48s %11s %8s\n' "$what median ms, saver before -> after (paired)" \
      "$(field "$work/frame.before" 2 "$column") ->" "$(field "$work/frame.before" 1 "$column")"
  done
fi
