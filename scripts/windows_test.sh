#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds TavroSave01.scr (and the libraries it links),
# checks the resources windres put in it against the bytes the Linux build embeds, runs the
# class library's and the program's headless test suites under Wine, and runs the saver
# under Wine on a private Xvfb against the Linux saver (tests/windows).
#
#     scripts/windows_test.sh [BUILD_ROOT]      (default: build)
#
# Folders: BUILD_ROOT/windows (the .scr, its libraries, a fresh Wine prefix) and
# BUILD_ROOT/windows-host (the build tools, the Linux saver and the test, for this machine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build_root=${1:-build}
windows=$build_root/windows
host=$build_root/windows-host
jobs=2

for tool in wrestool:icoutils wine:wine wineserver:wine64 Xvfb:xvfb openbox:openbox unzip:unzip; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "windows_test: ${tool%%:*} is missing: install the Debian package ${tool##*:}" >&2
    exit 1
  fi
done

step() { echo "windows_test: $*"; }

step "libraries for Windows"
scripts/windows_deps.sh --gtest "$windows"

step "the build tools, the Linux saver and the test, for this machine"
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=ON -DSAVER_WERROR=ON >/dev/null
cmake --build "$host" -j "$jobs" --target formc mkstrings mkicon mkglyphs embedres saver_resources TavroSave01 \
  TavroSave01_errorbox wine_e2e_test >/dev/null

step "TavroSave01.scr and the headless test suites"
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSAVER_WERROR=ON -DSAVER_TESTS=ON \
  -DSAVER_HOST_TOOLS_DIR="$root/$host" >/dev/null
suites=(classlib_test program_test allocation_test)
cmake --build "$windows" -j "$jobs" --target TavroSave01 TavroSave01_errorbox "${suites[@]}" \
  >/dev/null
scr=$windows/src/TavroSave01.scr

step "resources"
failures=0
fail() {
  echo "windows_test: FAILED: $*" >&2
  failures=$((failures + 1))
}
listing=$(wrestool -l "$scr")
# type, name, language, the Linux build's bytes
resources=(
  "10 TFORM1 0 $host/res/Unit1.form"
  "6 1 1028 $host/res/strings1.bin"
  "3 1 1028 $host/res/icon1.bin"
  "14 MAINICON 1028 $host/res/mainicon.bin"
)
for resource in "${resources[@]}"; do
  read -r type name language expected <<<"$resource"
  quoted=$name
  [[ $name =~ ^[0-9]+$ ]] || quoted="'$name'"
  grep -qF -- "--type=$type --name=$quoted --language=$language " <<<"$listing" ||
    fail "no resource of type $type named $name in language $language: $listing"
  if ! wrestool --raw -x -t "$type" -n "$name" -L "$language" "$scr" | cmp -s - "$expected"; then
    fail "resource $type/$name differs from $expected"
  fi
done
[ "$(stat -c %s "$host/res/icon1.bin")" -eq 744 ] || fail "the icon image is not 744 bytes"
# String-table block 1 holds entries 0-15, each a 16-bit length and UTF-16 text: entry 0 is
# empty, entry 1 is the description in res/strings.txt.
expected_text=$(sed -n 's/^1 "\(.*\)"$/\1/p' res/strings.txt)
block=$(wrestool --raw -x -t 6 -n 1 -L 1028 "$scr" | od -An -v -tu2 | tr -s ' \n' ' ')
read -r -a units <<<"$block"
length=${units[1]:-0}
text=$(for ((i = 2; i < 2 + length; i++)); do printf "\\u$(printf %04x "${units[i]}")"; done)
[ "${units[0]:-x}" = 0 ] || fail "string entry 0 is not empty"
[ "$text" = "$expected_text" ] || fail "string entry 1 is \"$text\", not \"$expected_text\""

step "the ZIP"
(cd "$windows" && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
zip=$windows/tavrosaver-$version-win64.zip
if [ ! -f "$zip" ]; then
  fail "cpack made no $zip"
else
  names=$(unzip -l "$zip" | awk '$2 ~ /^[0-9][0-9][0-9][0-9]-/ { print $4 }' | sort | tr '\n' ' ')
  [ "$names" = "INSTALL.txt LICENSE TavroSave01.scr " ] ||
    fail "$zip holds $names, not INSTALL.txt, LICENSE and TavroSave01.scr"
  unzip -p "$zip" LICENSE | cmp -s - LICENSE || fail "the LICENSE in $zip differs from LICENSE"
  grep -q "AR PL UMing TW" <(unzip -p "$zip" INSTALL.txt) ||
    fail "INSTALL.txt in $zip does not name the font"
  # Stripped for the archive: its resources must have stayed.
  unzip -p "$zip" TavroSave01.scr >"$windows/zipped.scr"
  wrestool -l "$windows/zipped.scr" | grep -qF -- "--type=10 --name='TFORM1'" ||
    fail "the .scr in $zip lost its form resource"
  rm -f "$windows/zipped.scr"
fi

step "a fresh Wine prefix"
scripts/wine_prefix.sh "$windows/wineprefix" >/dev/null

step "the headless test suites under Wine"
for suite in "${suites[@]}"; do
  # No display: these suites draw on the headless port only.
  if ! env -u DISPLAY WINEPREFIX="$root/$windows/wineprefix" WINEDEBUG=-all \
    timeout 300 wine "$windows/tests/$suite.exe" --gtest_brief=1; then
    fail "$suite under Wine"
  fi
done
# The suites' wineserver, and the desktop process it started without a display, would
# outlive them for a few seconds: a saver started into that session finds no display
# driver, and CreateWindowExW fails. The saver's test starts a session of its own.
WINEPREFIX="$root/$windows/wineprefix" timeout 30 wineserver -k 2>/dev/null || true

step "the saver under Wine"
logs=$windows/wine-logs
rm -rf "$logs"
mkdir -p "$logs"
if ! SAVER_WINDOWS_SCR="$root/$scr" SAVER_LINUX_SAVER="$root/$host/src/TavroSave01" \
  SAVER_WINDOWS_ERRORBOX="$root/$windows/tests/TavroSave01_errorbox.exe" \
  SAVER_LINUX_ERRORBOX="$root/$host/tests/TavroSave01_errorbox" \
  WINEPREFIX="$root/$windows/wineprefix" SAVER_WINE_LOGS="$root/$logs" WINEDEBUG=-all \
  timeout 300 "$host/tests/windows/wine_e2e_test"; then
  fail "the saver under Wine (Wine's output in $logs)"
fi
WINEPREFIX="$root/$windows/wineprefix" timeout 30 wineserver -k 2>/dev/null || true

if [ "$failures" -ne 0 ]; then
  echo "windows_test: $failures failed, after $SECONDS s" >&2
  exit 1
fi
step "passed in $SECONDS s"
