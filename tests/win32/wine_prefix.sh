#!/usr/bin/env bash
# wine_prefix.sh PREFIX: makes a fresh Wine prefix for the tests (about 10 s).
set -euo pipefail
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a wineboot --init
wineserver --wait
test -f "$prefix/system.reg"
