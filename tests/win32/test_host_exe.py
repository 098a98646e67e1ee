#!/usr/bin/python3
"""The game's executable under Wine on Xvfb, where no WebView2 runtime is
installed, as a player meets it: the window "Vexa Zuzorev" shows, inside the
screen and per-monitor DPI aware by its manifest alone, before the web view is
tried; then the exact "Error: " line goes to stderr and a message box titled
"Vexa Zuzorev", owned by the window and over it, says that the runtime is
missing and offers Microsoft's installer; the window stays painted around the
box; the program waits behind the box, and once the box is answered No it
exits with code 1 and leaves no window.

  test_host_exe.py WINE_RUN PREFIX HOST_PROBE.exe VEXA_ZUZOREV.exe SCALE

SCALE is the prefix's display scale in percent: at 100 the client area is
1280 x 720, and the game without its loader beside it gives the same box;
at 150 (1920 x 1080 pixels of client area asked for on a 1920 x 1080 screen)
the window is shrunk to 16:9 inside the screen.
"""

import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_TIMEOUT_S = 240
RUNTIME_MISSING = "Vexa Zuzorev needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer."


def probe(wine_run, prefix, probe_exe, exe):
    run = subprocess.run(["bash", wine_run, prefix, probe_exe, exe], capture_output=True, text=True,
                         timeout=RUN_TIMEOUT_S)
    print(run.stdout)
    print(run.stderr, file=sys.stderr)
    return run


def rect(out, what):
    """(left, top, right, bottom) and (screen width, height) reported for `what`, or None."""
    match = re.search(rf"^{what}: rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) screen=(\d+)x(\d+)$", out, re.M)
    if not match:
        return None
    values = [int(v) for v in match.groups()]
    return values[:4], values[4:]


def check_inside(out, what, failures):
    found = rect(out, what)
    if not found:
        failures.append(f"no rectangle reported for the {what}")
        return
    (left, top, right, bottom), (width, height) = found
    if left < 0 or top < 0 or right > width or bottom > height:
        failures.append(f"the {what} {left},{top},{right},{bottom} is not inside the {width} x {height} screen")


def check_player_view(run, expected_error, failures):
    """The box, the wait behind it, exit code 1, the one exact stderr line."""
    out = run.stdout
    if run.returncode != 0:
        failures.append(f"probe failed with {run.returncode}")
    text = re.search(r"^box: text=(.*)$", out, re.M)
    if not text or not text.group(1).startswith(RUNTIME_MISSING):
        failures.append("no message box saying that the WebView2 Runtime is missing")
    elif "Download Microsoft's installer for it now?" not in text.group(1):
        failures.append("the box does not offer the runtime's installer")
    if not re.search(r"^box: buttons=YesNo$", out, re.M):
        failures.append("the box does not ask Yes or No")
    if not re.search(r"^box: still shown after \d+ ms: 1$", out, re.M):
        failures.append("the box did not wait for the player")
    if not re.search(r"^exit: 1$", out, re.M):
        failures.append("exit code is not 1 once the box is answered")
    if not re.search(r"^left: 0$", out, re.M):
        failures.append("a window is left after exit")
    errors = [line for line in run.stderr.splitlines() if line.startswith("Error: ")]
    if errors != [expected_error]:
        failures.append(f"stderr's Error lines are {errors}, not [{expected_error!r}]")
    check_inside(out, "box", failures)
    if not re.search(r"^box: owner=main window$", out, re.M):
        failures.append("the box is not owned by the main window")
    check_over_window(out, failures)
    check_painted(out, failures)


def check_over_window(out, failures):
    """The box's centre lies within the main window."""
    box, window = rect(out, "box"), rect(out, "window")
    if not box or not window:
        return
    (left, top, right, bottom), _ = window
    centre = ((box[0][0] + box[0][2]) // 2, (box[0][1] + box[0][3]) // 2)
    if not (left <= centre[0] <= right and top <= centre[1] <= bottom):
        failures.append(f"the box's centre {centre} is not over the window {window[0]}")


def check_painted(out, failures):
    """Around the box the screen shows the window's own background (the
    system window colour, the prefix having no dark theme), not black."""
    match = re.search(r"^window: painted ((?:[0-9A-F]{6} ?){4}) \(system window colour ([0-9A-F]{6})\)$", out, re.M)
    if not match:
        failures.append("the window's painting was not read")
    elif set(match.group(1).split()) != {match.group(2)}:
        failures.append(f"the window around the box shows {match.group(1).split()}, not {match.group(2)}")


def main(wine_run, prefix, probe_exe, exe, scale):
    failures = []
    run = probe(wine_run, prefix, probe_exe, exe)
    message = re.search(r"^message 0x80070002: (.*)$", run.stdout, re.M)
    expected = "Error: CreateCoreWebView2EnvironmentWithOptions failed: 0x80070002 " + (message.group(1) if message else "?")
    check_player_view(run, expected, failures)
    check_inside(run.stdout, "window", failures)
    # Windows gives the manifest's per-monitor v2; Wine takes per-monitor (v1) from it, Wine 10 too,
    # although Wine 10 knows v2. Either is per-monitor awareness that needs no call at start.
    awareness = re.search(r"^window: dpi awareness=(\S+) \(per-monitor-v2 known: (\d)\)$", run.stdout, re.M)
    if not awareness or awareness.group(1) not in ("per-monitor-v2", "per-monitor"):
        failures.append(f"the window's DPI awareness is {awareness and awareness.group(1)}, not per-monitor")
    client = re.search(r"^window: visible=1 client=(\d+)x(\d+)$", run.stdout, re.M)
    if not client:
        failures.append("no visible window when the loader was loaded")
    elif scale == "100" and client.groups() != ("1280", "720"):
        failures.append(f"client area {client.group(1)} x {client.group(2)}, not 1280 x 720")
    elif scale == "150":
        width, height = int(client.group(1)), int(client.group(2))
        if not (width < 1920 and height < 1080 and abs(width * 9 - height * 16) <= 16):
            failures.append(f"client area {width} x {height} is not 16:9 within 1920 x 1080")

    if scale == "100":
        # The game alone, without Microsoft's loader beside it: the same box.
        with tempfile.TemporaryDirectory() as folder:
            alone = Path(folder) / "vexa-zuzorev.exe"
            shutil.copy(exe, alone)
            run = probe(wine_run, prefix, probe_exe, str(alone))
            error = [line for line in run.stderr.splitlines() if line.startswith("Error: ")]
            expected = error[0] if error and error[0].startswith("Error: loading WebView2Loader.dll failed: 0x8007007E ") \
                else "Error: loading WebView2Loader.dll failed: 0x8007007E <message>"
            loader_failures = []
            check_player_view(run, expected, loader_failures)
            failures += [f"without the loader: {failure}" for failure in loader_failures]

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
