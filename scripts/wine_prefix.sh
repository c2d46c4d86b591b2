#!/usr/bin/env bash
# Makes a fresh Wine prefix for the saver's tests: scripts/wine_prefix.sh PREFIX_DIR
#
# The prefix shows Windows programs the fonts of a Windows as people have it, not this
# machine's: no font substitutes or links of ours (Wine's defaults, which name Windows' own
# fonts, stay), an empty C:\windows\Fonts, and of this machine's fonts only DejaVu. Wine finds
# the machine's fonts through fontconfig, so the prefix holds a fontconfig configuration that
# lists DejaVu's folder alone, PREFIX_DIR/fontconfig/fonts.conf. Every Wine run in the prefix
# must have FONTCONFIG_FILE pointing to it: Wine keeps each font it has seen in the prefix's
# registry and loads it from there ever after.
# Wine 8 then sees DejaVu alone: it looks for its own fonts (Tahoma, MS Sans Serif, ... of
# /usr/share/wine/fonts) in C:\windows\Fonts only. Another Wine may show them as the system's
# fonts, as a Windows has fonts of its own.
# Wine's dialogs for Mono and Gecko are turned off. Ends when wineserver has written the
# prefix.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX_DIR" >&2
  exit 2
fi
need_tools wine_prefix wine:wine wineboot:wine wineserver:wine64 || exit 1
dejavu=/usr/share/fonts/truetype/dejavu
if [ ! -d "$dejavu" ]; then
  echo "wine_prefix: $dejavu is missing: install the Debian package fonts-dejavu-core" >&2
  exit 1
fi

prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix/fontconfig/cache"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)
export FONTCONFIG_FILE=$WINEPREFIX/fontconfig/fonts.conf
cat >"$FONTCONFIG_FILE" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- The only fonts of this machine that Windows programs in this prefix see. -->
<fontconfig>
  <dir>$dejavu</dir>
  <cachedir>$WINEPREFIX/fontconfig/cache</cachedir>
</fontconfig>
EOF
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
# No window of wineboot's may need a display.
unset DISPLAY

timeout 120 wineboot --init
timeout 60 wineserver -w
# A Windows without fonts installed beside its own: whatever wineboot put there goes.
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
find "$fonts" -mindepth 1 -delete
echo "wine_prefix: $WINEPREFIX is ready (FONTCONFIG_FILE=$FONTCONFIG_FILE)"
