#!/usr/bin/env bash
# The Debian package on this machine, end to end on a private Xvfb: its fields and license;
# dpkg -i, with the listing in the screen-saver hosts' settings and their link to the saver;
# the Wayland port's module in the saver's library folder, which a run on the X display never
# loads (no libwayland-client or libffi mapped) and a Wayland session does;
# the installed saver shows its pictures, its status line and its rising message, all of its
# text from the glyph table built into it (no font package in Depends, neither FreeType nor
# fontconfig mapped, no font file or font configuration opened, as strace sees it), and ends
# on a press with exit code 0; xautolock, with
# the installed saver as its program, starts it from a hot corner, a press ends it (exit
# code 0) and the corner starts it again; dpkg -r leaves none of its files behind.
# Installing is a change to the whole machine: it needs root (otherwise the test is skipped)
# and the package is removed again however the test ends.
# Usage: package_e2e.sh PACKAGE_DIR XSHOT   (PACKAGE_DIR holds the one .deb to try)
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
debs=("$1"/*.deb)
xshot=$2
width=1024
height=768
# The picture frames' own areas on a 1024 x 768 screen, as X,Y,W,H.
frames=(10,40,240,150 262,254,238,106 10,420,240,160)
# Where text shows on the same screen, right of the frames on black: the status line's caption
# (silver), and a band of the message's column that each of its rising lines crosses (lime).
# A line of text lights a quarter of either; nothing else is drawn there.
caption=434,750,151,11
message_band=550,712,186,14

skip() { echo "SKIPPED: $*"; exit 77; }
installed_status() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v strace >/dev/null || fail "strace is missing (Debian package strace)"
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $1"
deb=${debs[0]}
package=$(dpkg-deb --field "$deb" Package)
# One run at a time on this machine, whichever build directory it comes from.
exec 9>"/var/tmp/$package-package-test.lock"
flock -w 600 9 || fail "another run of this test kept its lock for ten minutes"
# A run stopped before it could clean up leaves this mark beside the installed package.
marker=/var/tmp/$package-package-test.installed
if [[ "$(installed_status)" == *" installed" ]]; then
  if [ -e "$marker" ]; then
    echo "Removing the $package that an interrupted run of this test left installed"
    dpkg -r "$package" >/dev/null
    rm -f "$marker"
  else
    skip "$package is installed on this machine; the test leaves that installation alone"
  fi
fi

work=$(mktemp -d)
at_exit rm -rf "$work"
remove_package() {  # once the processes that run the installed saver have gone
  if [ -e "$marker" ]; then
    dpkg -r "$package" >/dev/null 2>&1 || true
    rm -f "$marker"
  fi
}
at_exit remove_package

echo "== The package's fields"
for field in Maintainer Description Version Architecture; do
  [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb --field "$deb" Section)" = x11 ] || fail "the section is not x11"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
depends_names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
# The libraries the executable links, found by dpkg-shlibdeps.
for needed in libc6 libstdc++6 libx11-6 libxext6 libxrandr2 libwayland-client0 libjpeg62-turbo; do
  grep -qxF "$needed" <<<"$depends_names" || fail "Depends does not name $needed"
done
# The text is built in: what a font on this machine would need shows up as a fault below,
# together with what the running saver maps and opens.
font_faults=()
for unwanted in fonts-arphic-uming libfreetype6 libfontconfig1; do
  if grep -qxF "$unwanted" <<<"$depends_names"; then font_faults+=("Depends names $unwanted"); fi
done
# Nothing of a toolkit: no SDL, and none of the audio, D-Bus or Wayland libraries it brings
# beyond the protocol's own client library (no themed cursors, no EGL, no decorations).
for unwanted in libsdl2 libpulse libasound libwayland-cursor libwayland-egl libdbus libdecor; do
  ! grep -q "^$unwanted" <<<"$depends_names" || fail "Depends names $unwanted"
done

echo "== dpkg -i"
touch "$marker"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[[ "$(installed_status)" == *" installed" ]] || fail "dpkg does not list $package as installed"
dpkg -L "$package" >"$work/listed"
while read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/listed" >"$work/files"
copyright=/usr/share/doc/$package/copyright
for path in /usr/bin/TavroSave01 /usr/share/man/man6/TavroSave01.6.gz \
  "/usr/share/doc/$package/LICENSE" "$copyright"; do
  grep -qxF "$path" "$work/files" || fail "the package does not hold $path"
done
# Our license and the glyph table's, each whole: from its first line to its last.
for line in "License: Expat" "MIT License" "OTHER DEALINGS IN THE" "License: Arphic-1999" \
  "ARPHIC PUBLIC LICENSE" "ADVISED OF THE POSSIBILITY OF SUCH DAMAGES."; do
  grep -qF "$line" "$copyright" || fail "$copyright lacks the line '$line'"
done
for pattern in '^/usr/share/applications/[^/]*\.desktop$' '^/usr/share/metainfo/[^/]*\.metainfo\.xml$' \
  '^/usr/share/icons/hicolor/(32x32|48x48|64x64|128x128|256x256)/apps/[^/]*\.png$'; do
  grep -qE "$pattern" "$work/files" || fail "the package holds nothing like $pattern"
done
[ "$(command -v TavroSave01)" = /usr/bin/TavroSave01 ] || fail "TavroSave01 is not on PATH"
# The Wayland port, loaded only in a Wayland session, from the saver's own library folder.
module=$(grep -E "^/usr/lib/([^/]+/)?$package/TavroSave01-wayland\.so$" "$work/files") ||
  fail "the package holds no Wayland port in /usr/lib/.../$package"
echo "The Wayland port: $module"
wayland_told=$(env -u DISPLAY WAYLAND_DISPLAY=no-compositor XDG_RUNTIME_DIR="$work" \
  TavroSave01 2>&1) && fail "the saver started without a display or a compositor"
grep -qxF 'TavroSaver01: cannot connect to the Wayland display "no-compositor"' <<<"$wayland_told" ||
  fail "the installed saver did not load its Wayland port: $wayland_told"
# The listing in the screen-saver hosts' settings, and the link in the folder they run
# display modes from, which leads to the installed saver.
for path in /usr/share/applications/screensavers/TavroSave01.desktop \
  /usr/share/xscreensaver/config/TavroSave01.xml /usr/libexec/xscreensaver/TavroSave01; do
  grep -qxF "$path" "$work/files" || fail "the package does not hold $path"
done
[ -L /usr/libexec/xscreensaver/TavroSave01 ] || fail "/usr/libexec/xscreensaver/TavroSave01 is no link"
[ "$(readlink -f /usr/libexec/xscreensaver/TavroSave01)" = /usr/bin/TavroSave01 ] ||
  fail "/usr/libexec/xscreensaver/TavroSave01 does not lead to /usr/bin/TavroSave01"

start_xvfb "$width" "$height" || fail "Xvfb did not start"
export DISPLAY=$xvfb_display

echo "== The installed saver, started by hand under strace"
strace -f -qq -e trace=openat,open -o "$work/opens" TavroSave01 &
tracer=$!
kill_at_exit "$tracer"
wait_for 20 "the saver's window" saver_window_shown
saver=$(pgrep -P "$tracer" -x TavroSave01) || fail "no saver under strace"
kill_at_exit "$saver"
"$xshot" --wait-lit 10000 "${frames[@]}" >/dev/null || fail "the pictures did not show"
"$xshot" --wait-lit 10000 "$caption" >/dev/null || fail "the status line shows no caption"
"$xshot" --wait-lit 30000 "$message_band" >/dev/null || fail "no line of the message rose"
# Mapped by now: everything the saver loaded to draw its text.
cp "/proc/$saver/maps" "$work/maps"
grep -q 'libX11\.so' "$work/maps" || fail "the maps of process $saver are not the saver's"
! grep -E 'lib(wayland-client|ffi)\.so|TavroSave01-wayland' "$work/maps" ||
  fail "the saver on an X display maps the Wayland port or its libraries"
while read -r library; do
  font_faults+=("the saver maps $library")
done < <(grep -oE '/[^ ]*lib(freetype|fontconfig)\.so[^ ]*' "$work/maps" | sort -u)
xdotool mousemove $((width / 2)) $((height / 3)) click 1
wait_exit "$tracer" 10 || fail "process $tracer did not end within 10 s"
[ "$exit_code" -eq 0 ] || fail "the saver ended with exit code $exit_code"
spare "$tracer" "$saver"
grep -q '"[^"]*libX11\.so[^"]*"' "$work/opens" || fail "strace saw none of the saver's opens"
while read -r path; do
  font_faults+=("the saver opens $path")
done < <(grep -oE '"[^"]*(/fonts/|fontconfig|\.(ttf|ttc|otf|pcf|pfb|woff2?)(\.gz)?")[^"]*"' \
  "$work/opens" | sort -u)
if [ ${#font_faults[@]} -gt 0 ]; then
  printf '  %s\n' "${font_faults[@]}" >&2
  fail "the saver needs a font at run time instead of its built-in glyph table"
fi

echo "== xautolock starts the installed saver from the top-left hot corner"
start_corner_launcher "$work" TavroSave01 "$width" "$height"
for round in 1 2; do
  xdotool mousemove 0 0
  wait_for 20 "the corner starting the saver (round $round)" saver_window_shown
  "$xshot" --wait-lit 10000 "${frames[@]}" >/dev/null || fail "the pictures did not show"
  [ "$(lines "$work/launches")" -eq "$round" ] || fail "xautolock started the saver more than once"
  end_launched_saver "$work" "$round" $((width / 2)) $((height / 3))
done

echo "== dpkg -r"
dpkg -r "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
rm -f "$marker"
status=$(installed_status)
[[ "$status" != *" installed" && "$status" != *config-files ]] || fail "$package is still $status"
left=0
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/files"
[ "$left" -eq 0 ] || fail "dpkg -r left files of the package"
echo "The package installed, ran from the desktop's idle launcher and went without a trace"
