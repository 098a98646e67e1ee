#!/usr/bin/python3
"""The game's executable under Wine on Xvfb, where no WebView2 runtime is
installed: the window "Vexa Zuzorev" shows at 1280 x 720 before the web view
is tried, then "Error: " and a description go to stderr, the exit code is 1
and no window is left.

  test_host_exe.py WINE_RUN PREFIX HOST_PROBE.exe VEXA_ZUZOREV.exe
"""

import re
import subprocess
import sys

RUN_TIMEOUT_S = 240


def main(wine_run, prefix, probe, exe):
    run = subprocess.run(["bash", wine_run, prefix, probe, exe], capture_output=True, text=True,
                         timeout=RUN_TIMEOUT_S)
    out, err = run.stdout, run.stderr
    failures = []
    if run.returncode != 0:
        failures.append(f"probe failed with {run.returncode}")
    if not re.search(r"^window: visible=1 client=1280x720$", out, re.M):
        failures.append("no visible 1280 x 720 window when the loader was loaded")
    if not re.search(r"^exit: 1$", out, re.M):
        failures.append("exit code is not 1")
    if not re.search(r"^left: 0$", out, re.M):
        failures.append("a window is left after exit")
    errors = [line for line in err.splitlines() if line.startswith("Error: ")]
    if len(errors) != 1 or len(errors[0]) <= len("Error: "):
        failures.append("stderr has no single 'Error: ' line with a description")
    print(out)
    print(err, file=sys.stderr)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
