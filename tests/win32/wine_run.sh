#!/usr/bin/env bash
# wine_run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine in
# PREFIX on a private Xvfb display; its stdout, stderr and exit code come through.
set -euo pipefail
export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
shift
exec xvfb-run -a -s "-screen 0 1920x1080x24" wine "$@"
