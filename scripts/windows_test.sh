#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds TavroSave01.scr (and the libraries it links),
# checks the resources windres put in it against the bytes the Linux build embeds and reads
# back its version resource and manifest, checks the ZIP, and in a fresh Wine prefix that sees
# the fonts of a Windows without extra fonts runs the class library's and the program's
# headless test suites, and the saver on a private Xvfb against the Linux saver
# (tests/e2e/windows).
#
#     scripts/windows_test.sh [BUILD_ROOT]      (default: build)
#
# Folders: BUILD_ROOT/windows (the .scr, its libraries, a fresh Wine prefix) and
# BUILD_ROOT/windows-host (the build tools, the Linux saver and the test, for this machine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
build_root=${1:-build}
windows=$build_root/windows
host=$build_root/windows-host
jobs=2

need_tools windows_test wrestool:icoutils wine:wine wineserver:wine64 Xvfb:xvfb xvfb-run:xvfb xauth:xauth openbox:openbox \
  unzip:unzip xmllint:libxml2-utils fc-list:fontconfig || exit 1

step() { echo "windows_test: $*"; }

step "libraries for Windows"
scripts/windows_deps.sh --gtest "$windows"

step "the build tools, the Linux saver and the test, for this machine"
build_tree -j "$jobs" "$host" -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=ON -DSAVER_WERROR=ON -- \
  formc mkstrings mkicon mkglyphs embedres saver_resources TavroSave01 TavroSave01_errorbox \
  wine_e2e_test >/dev/null

step "TavroSave01.scr and the headless test suites"
suites=(classlib_test program_test allocation_test conformance_headless_test)
build_tree -j "$jobs" "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSAVER_WERROR=ON -DSAVER_TESTS=ON \
  -DSAVER_HOST_TOOLS_DIR="$root/$host" -- TavroSave01 TavroSave01_errorbox system_dpi preview_host \
  "${suites[@]}" conformance_win32_test >/dev/null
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
utf16() {  # FIRST END: the 16-bit units of vu from FIRST up to END or the first 0, as UTF-8
  local LC_ALL=C.UTF-8 i text=  # printf writes \u as UTF-8 only in a UTF-8 locale
  for ((i = $1; i < $2 && vu[i] != 0; i++)); do text+=$(printf "\\u$(printf %04x "${vu[i]}")"); done
  printf %s "$text"
}
# Entry 1 of res/strings.txt with its escapes (\" \\ \n \t) undone.
quoted=$(sed -n 's/^1 "\(.*\)"$/\1/p' res/strings.txt)
expected_text=
for ((i = 0; i < ${#quoted}; i++)); do
  c=${quoted:i:1}
  if [ "$c" = '\' ]; then
    i=$((i + 1))
    c=${quoted:i:1}
    case $c in n) c=$'\n' ;; t) c=$'\t' ;; esac
  fi
  expected_text+=$c
done
read -r -a vu <<<"$(wrestool --raw -x -t 6 -n 1 -L 1028 "$scr" | od -An -v -tu2 | tr -s ' \n' ' ')"
text=$(utf16 2 $((2 + ${vu[1]:-0})))
[ "${vu[0]:-x}" = 0 ] || fail "string entry 0 is not empty"
[ "$text" = "$expected_text" ] || fail "string entry 1 is \"$text\", not \"$expected_text\""

# The version resource, as Explorer's properties read it: a tree of nodes, each a 16-bit
# length in bytes, the length of its value, its type (1 text, 0 binary), its key in UTF-16,
# then its value and its children, each starting on 32 bits. version_node prints the texts as
# PATH=TEXT (PATH the keys from the top, joined by /), the fixed part's two versions, and the
# translations as the hex names of the string blocks they point to.
version_node() {  # UNIT PATH: the node at that 16-bit unit of vu, and its children
  local at=$1 type=${vu[$1 + 2]} size=${vu[$1 + 1]} i=$(($1 + 3)) path end next
  end=$((at + (vu[at] + 1) / 2))
  while ((i < end && vu[i] != 0)); do i=$((i + 1)); done
  path=$2${2:+/}$(utf16 $((at + 3)) "$i")
  i=$(((i + 2) / 2 * 2))
  if [ "$size" = 0 ]; then
    :
  elif [ "$type" = 1 ]; then
    echo "$path=$(utf16 "$i" $((i + size)))"
    i=$((i + size))
  elif [ "$path" = VS_VERSION_INFO ] && [ "$size" -ge 52 ]; then
    # VS_FIXEDFILEINFO: a signature, then each version as two 32-bit halves, high first.
    [ "${vu[i]}.${vu[i + 1]}" = 1213.65263 ] || echo "$path: no VS_FIXEDFILEINFO signature"
    echo "$path/FileVersion=${vu[i + 5]}.${vu[i + 4]}.${vu[i + 7]}.${vu[i + 6]}"
    echo "$path/ProductVersion=${vu[i + 9]}.${vu[i + 8]}.${vu[i + 11]}.${vu[i + 10]}"
    i=$((i + size / 2))
  else
    # Translations: pairs of a language and a code page.
    local pairs=() j
    for ((j = i; j + 1 < i + size / 2; j += 2)); do
      pairs+=("$(printf %04X%04X "${vu[j]}" "${vu[j + 1]}")")
    done
    echo "$path=${pairs[*]}"
    i=$((i + size / 2))
  fi
  i=$(((i + 1) / 2 * 2))
  while ((i < end)); do
    next=$((i + (vu[i] + 1) / 2))
    ((next > i)) || { echo "$path: a child of length 0"; return; }
    version_node "$i" "$path"
    i=$(((next + 1) / 2 * 2))
  done
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
IFS=. read -r major minor patch tweak <<<"$version"
numbers=${major:-0}.${minor:-0}.${patch:-0}.${tweak:-0}
grep -qF -- "--type=16 --name=1 --language=1028 " <<<"$listing" ||
  fail "no version resource 1 in language 1028: $listing"
read -r -a vu <<<"$(wrestool --raw -x -t 16 -n 1 -L 1028 "$scr" | od -An -v -tu2 | tr -s ' \n' ' ')"
# One block of strings in language 1028 and Unicode (code page 1200), named by the one
# translation; the description is the string table's entry 1, the copyright our license's.
strings=VS_VERSION_INFO/StringFileInfo/040404B0
expected_version=(
  "VS_VERSION_INFO/FileVersion=$numbers"
  "VS_VERSION_INFO/ProductVersion=$numbers"
  "$strings/FileDescription=$expected_text"
  "$strings/FileVersion=$version"
  "$strings/LegalCopyright=$(grep -m 1 '^Copyright ' LICENSE)"
  "$strings/OriginalFilename=TavroSave01.scr"
  "$strings/ProductName=TavroSaver01"
  "$strings/ProductVersion=$version"
  "VS_VERSION_INFO/VarFileInfo/Translation=040404B0"
)
if ! differences=$(diff <(printf '%s\n' "${expected_version[@]}") <(version_node 0 "")); then
  fail "the version resource differs from what it should hold (< expected, > found):
$differences"
fi

# The manifest: run as whoever starts it, and in the screen's real pixels on every monitor.
# Windows reads each setting only in its own namespace.
if [ "$(grep -c -- '--type=24 ' <<<"$listing")" -ne 1 ] ||
  ! grep -qF -- "--type=24 --name=1 --language=0 " <<<"$listing"; then
  fail "not one manifest, id 1 in the neutral language: $listing"
fi
manifest=$windows/manifest.xml
wrestool --raw -x -t 24 -n 1 "$scr" >"$manifest"
settings=http://schemas.microsoft.com/SMI
manifest_values=(
  "requestedExecutionLevel urn:schemas-microsoft-com:asm.v3 @level asInvoker"
  "dpiAware $settings/2005/WindowsSettings . true/pm"
  "dpiAwareness $settings/2016/WindowsSettings . PerMonitorV2,PerMonitor"
)
if ! xmllint --noout "$manifest"; then
  fail "the manifest is not well-formed XML"
else
  for entry in "${manifest_values[@]}"; do
    read -r element namespace value expected <<<"$entry"
    found=$(xmllint --xpath \
      "string(//*[local-name()='$element' and namespace-uri()='$namespace']/$value)" "$manifest")
    [ "$found" = "$expected" ] || fail "the manifest's $element is \"$found\", not \"$expected\""
  done
  # Vista, 7, 8, 8.1, 10 and 11.
  os_ids=$(xmllint --xpath "//*[local-name()='supportedOS']/@Id" "$manifest" | tr -d ' ' | sort)
  expected_ids=$(printf 'Id="{%s}"\n' e2011457-1546-43c5-a5fe-008deee3d3f0 \
    35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
    1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a | sort)
  [ "$os_ids" = "$expected_ids" ] || fail "the manifest's supported systems are $os_ids"
fi
rm -f "$manifest"

step "the ZIP"
(cd "$windows" && cpack -G ZIP >/dev/null)
zip=$windows/tavrosaver-$version-win64.zip
if [ ! -f "$zip" ]; then
  fail "cpack made no $zip"
else
  names=$(unzip -l "$zip" | awk '$2 ~ /^[0-9][0-9][0-9][0-9]-/ { print $4 }' | sort | tr '\n' ' ')
  expected_names="INSTALL.txt LICENSE-AR-PL-UMing.txt LICENSE.txt TavroSave01.scr "
  [ "$names" = "$expected_names" ] || fail "$zip holds $names, not $expected_names"
  # Text files for Windows: every line ends in CR LF.
  for name in INSTALL.txt LICENSE.txt LICENSE-AR-PL-UMing.txt; do
    bare=$(unzip -p "$zip" "$name" | grep -c -v $'\r$' || true)
    [ "$bare" -eq 0 ] || fail "$name in $zip has $bare lines that do not end in CR LF"
  done
  unzip -p "$zip" LICENSE.txt | tr -d '\r' | cmp -s - LICENSE ||
    fail "LICENSE.txt in $zip differs from LICENSE"
  # The Arphic Public License as Debian's fonts-arphic-uming gives it: the lines between the
  # two rules of its copyright file, without the blank lines at either end.
  arphic=$(sed -n '/^=\+$/,/^=\+$/p' /usr/share/doc/fonts-arphic-uming/copyright | sed '1d;$d' |
    sed -e '/./,$!d' | tac | sed -e '/./,$!d' | tac)
  [ "$(head -n 1 <<<"$arphic")" = "ARPHIC PUBLIC LICENSE" ] ||
    fail "no Arphic Public License between the rules of fonts-arphic-uming's copyright file"
  unzip -p "$zip" LICENSE-AR-PL-UMing.txt | tr -d '\r' | cmp -s - <(printf '%s\n' "$arphic") ||
    fail "LICENSE-AR-PL-UMing.txt in $zip is not the Arphic Public License of fonts-arphic-uming"
  # The .scr needs no font: INSTALL.txt has no font to install, and says what each license
  # file covers.
  install_text=$(unzip -p "$zip" INSTALL.txt | tr -d '\r')
  if grep -qiE 'uming\.ttc|fonts folder|install.*font|font.*install' <<<"$install_text"; then
    fail "INSTALL.txt in $zip still asks for a font: $(grep -iE 'ttc|font' <<<"$install_text")"
  fi
  for name in LICENSE.txt LICENSE-AR-PL-UMing.txt; do
    grep -qF "$name" <<<"$install_text" || fail "INSTALL.txt in $zip does not name $name"
  done
  # Stripped for the archive: its resources must have stayed.
  unzip -p "$zip" TavroSave01.scr >"$windows/zipped.scr"
  wrestool -l "$windows/zipped.scr" | grep -qF -- "--type=10 --name='TFORM1'" ||
    fail "the .scr in $zip lost its form resource"
  rm -f "$windows/zipped.scr"
fi

step "a fresh Wine prefix"
prefix=$root/$windows/wineprefix
scripts/wine_prefix.sh "$prefix" >/dev/null
# Every Wine run below sees this machine's fonts through the prefix's fontconfig file alone.
fonts_conf=$prefix/fontconfig/fonts.conf
# A Windows without fonts installed: fontconfig gives Wine DejaVu alone, the Fonts folder is
# empty.
seen=$(FONTCONFIG_FILE=$fonts_conf fc-list --format '%{file}\n' | sort)
if [ -z "$seen" ] || grep -v '^/usr/share/fonts/truetype/dejavu/' <<<"$seen"; then
  fail "the prefix's fontconfig shows more than DejaVu, or nothing: $seen"
fi
[ -z "$(ls -A "$prefix/drive_c/windows/Fonts")" ] || fail "C:\\windows\\Fonts is not empty"
# What a Wine run without the prefix's fontconfig file would leave behind for good: this
# machine's fonts in the prefix's registry, loaded from there by every later run.
host_fonts_in_registry() {
  grep -h -i -E '"Z:\\\\[^"]*\.(ttc|ttf|otf|pfa|pfb|pcf|fon)"|AR PL |uming' "$prefix"/*.reg |
    grep -v -i -F -e 'z:\\usr\\share\\fonts\\truetype\\dejavu\\' || true
}
leaks=$(host_fonts_in_registry)
[ -z "$leaks" ] || fail "the new prefix's registry names fonts of this machine: $leaks"

# Wine maps its shared user data at a fixed address as each process starts; with the address
# space laid out at random, something else now and then already sits there, and the start
# fails ("failed to map the shared user data"). Without randomization it never does.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi

step "the headless test suites under Wine"
for suite in "${suites[@]}"; do
  # No display: these suites draw on the headless port only.
  if ! env -u DISPLAY WINEPREFIX="$prefix" FONTCONFIG_FILE="$fonts_conf" WINEDEBUG=-all \
    "${norandom[@]}" timeout 300 wine "$windows/tests/$suite.exe" --gtest_brief=1; then
    fail "$suite under Wine"
  fi
done
# The suites' wineserver, and the desktop process it started without a display, would
# outlive them for a few seconds: a saver started into that session finds no display
# driver, and CreateWindowExW fails. The saver's test starts a session of its own.
WINEPREFIX="$prefix" timeout 30 wineserver -k 2>/dev/null || true

step "the windowing layer's conformance suite under Wine"
# On a private X server of one 640x480 monitor, the suite's main monitor.
if ! WINEPREFIX="$prefix" FONTCONFIG_FILE="$fonts_conf" WINEDEBUG=-all "${norandom[@]}" \
  timeout 300 xvfb-run -a -s "-screen 0 640x480x24" \
  wine "$windows/tests/conformance_win32_test.exe" --gtest_brief=1; then
  fail "the conformance suite under Wine"
fi
WINEPREFIX="$prefix" timeout 30 wineserver -k 2>/dev/null || true

step "the saver under Wine"
logs=$windows/wine-logs
rm -rf "$logs"
mkdir -p "$logs"
if ! SAVER_WINDOWS_SCR="$root/$scr" SAVER_LINUX_SAVER="$root/$host/src/TavroSave01" \
  SAVER_WINDOWS_ERRORBOX="$root/$windows/tests/TavroSave01_errorbox.exe" \
  SAVER_LINUX_ERRORBOX="$root/$host/tests/TavroSave01_errorbox" \
  SAVER_WINDOWS_SYSTEM_DPI="$root/$windows/tests/system_dpi.exe" \
  SAVER_WINDOWS_PREVIEW_HOST="$root/$windows/tests/preview_host.exe" \
  WINEPREFIX="$prefix" SAVER_WINE_LOGS="$root/$logs" WINEDEBUG=-all \
  "${norandom[@]}" timeout 300 "$host/tests/e2e/windows/wine_e2e_test"; then
  fail "the saver under Wine (Wine's output in $logs)"
fi
WINEPREFIX="$prefix" timeout 30 wineserver -k 2>/dev/null || true
leaks=$(host_fonts_in_registry)
[ -z "$leaks" ] || fail "a Wine run without the prefix's fontconfig file left fonts of this \
machine in its registry: $leaks"

if [ "$failures" -ne 0 ]; then
  echo "windows_test: $failures failed, after $SECONDS s" >&2
  exit 1
fi
step "passed in $SECONDS s"
