#!/usr/bin/env bash
# Makes a fresh Wine prefix for the saver's tests: scripts/wine_prefix.sh PREFIX_DIR
#
# Wine's own dialogs for Mono and Gecko are turned off, and "MS Sans Serif" (the font the
# classic desktop's forms name) falls back to "AR PL UMing TW" from Debian's
# fonts-arphic-uming, as a Traditional Chinese Windows links its system font to a Chinese
# one: Windows programs started in the prefix then show Chinese rather than boxes. The saver
# itself asks GDI for "AR PL UMing TW" by name. Ends when wineserver has written the prefix.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX_DIR" >&2
  exit 2
fi
for tool in wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wine_prefix: $tool is missing: install the Debian packages wine and wine64" >&2
    exit 1
  fi
done
uming=/usr/share/fonts/truetype/arphic/uming.ttc
if [ ! -f "$uming" ]; then
  echo "wine_prefix: $uming is missing: install the Debian package fonts-arphic-uming" >&2
  exit 1
fi

prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
# No window of wineboot's may need a display.
unset DISPLAY

timeout 120 wineboot --init
timeout 60 wineserver -w

fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
timeout 60 wine reg add "$fonts\FontSubstitutes" /v "MS Sans Serif" /t REG_SZ \
  /d "AR PL UMing TW" /f >/dev/null
# Windows names a linked font by its file in the Fonts folder; Wine finds it among the
# fonts it has loaded, the system's included.
for face in "MS Sans Serif" "Microsoft Sans Serif"; do
  timeout 60 wine reg add "$fonts\FontLink\SystemLink" /v "$face" /t REG_MULTI_SZ \
    /d "uming.ttc,AR PL UMing TW" /f >/dev/null
done
timeout 60 wineserver -w
echo "wine_prefix: $WINEPREFIX is ready"
