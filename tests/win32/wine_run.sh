#!/usr/bin/env bash
# wine_run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine in
# PREFIX on a private Xvfb display; its stdout, stderr and exit code come through.
# With WINE_RUN_WAIT=1 the display stays until every process of the prefix has
# ended (an uninstaller hands its work to a copy of itself and returns).
set -euo pipefail
export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
shift
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c \
  'wine "$@"; status=$?; if [ -n "${WINE_RUN_WAIT:-}" ]; then wineserver --wait; fi; exit $status' wine_run "$@"
