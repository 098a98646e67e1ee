#!/usr/bin/env bash
# wine_prefix.sh PREFIX [LOGPIXELS]: makes a fresh Wine prefix for the tests
# (about 10 s), at LOGPIXELS dots per inch when given (144 is 150 %).
set -euo pipefail
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a wineboot --init
if [ -n "${2:-}" ]; then
  xvfb-run -a wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f
fi
wineserver --wait
test -f "$prefix/system.reg"
