#!/usr/bin/python3
"""From a page's frame to its first pixel: the host beside the smallest
WebKitGTK program on one canvas page (not a test).

Both show bench/present/index.html in a 1280 x 720 window on a fresh Xvfb: the
host linked against it (build/bench/vexa-zuzorev-present) and
build/bench/bare-webkit-view reading the file, hardware acceleration off in
both, and Chromium in app mode on the same file as in bench/side_by_side.py.
The page redraws its whole canvas every animation frame and swaps its
colour at each Space press. Per press through XTEST: to the page's key
handler, to the end of the animation frame that draws the new colour, and from
there to the first pixel of it at the window's middle (read about every
millisecond); and the page's median frame gap. Configurations take turns run
by run; medians over all presses of all runs come last, with the load average.

    bench/present_latency.py [--runs 3] [--presses 20] [--no-chromium]
                             [--bare-feature IDENTIFIER=0|1 ...]

--bare-feature adds the bare program with that WebKit feature set
(webkit_settings_get_all_features names them) as another configuration.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import shutil
import time

from Xlib import X

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import side_by_side  # noqa: E402
from side_by_side import harness  # noqa: E402

REPORT_PORT = 47653   # as in present/present.js
SIZE = (1280, 720)
ORANGE_RED = 128      # the swapped colour's red, stripes or not, is above this; the first's below
PRESS_GAP_S = 0.25
PIXEL_TIMEOUT_S = 1.0
LAUNCH_TIMEOUT_S = 60


def orange(win):
    """Whether the middle of `win` shows the swapped colour."""
    g = win.get_geometry()
    data = win.get_image(g.width // 2, g.height // 2, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return data[2] > ORANGE_RED  # BGRX


def one_run(command, reports, presses):
    """Figures (lists of ms) of `presses` Space presses in the window of
    `command`, a function of the scratch folder giving the program's argv."""
    screen = side_by_side.Screen(SIZE)
    scratch = harness.Scratch(tempfile.mkdtemp(prefix="vexa-present-"))
    reports.clear()
    proc = subprocess.Popen(["dbus-run-session", "--config-file", harness.BUS_CONFIG, "--", *command(scratch.root)],
                            env=scratch.env(screen), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    win = None
    try:
        started = time.monotonic()
        while (win := screen.big_window()) is None or screen.row_colours(win) < 2:
            if time.monotonic() - started > LAUNCH_TIMEOUT_S:
                raise RuntimeError("no paint")
            time.sleep(0.05)
        screen.focus(win)
        gaps = sorted(reports.wait(LAUNCH_TIMEOUT_S))
        seen = []
        for _ in range(presses):
            time.sleep(PRESS_GAP_S)
            was = orange(win)
            pressed = time.time()
            screen.key("space")
            while orange(win) == was and time.time() - pressed < PIXEL_TIMEOUT_S:
                time.sleep(0.001)
            seen.append((pressed, time.time()))
        traces = reports.wait_keys(presses, 5)
    finally:
        if win is not None:
            screen.send_close(win)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.wait()
        screen.close()
        shutil.rmtree(scratch.root, ignore_errors=True)
    out = {"gap": [statistics.median(gaps)], "key": [], "input": [], "frame": [], "present": []}
    for (pressed, pixel), trace in zip(seen, traces):
        out["key"].append((pixel - pressed) * 1000)
        out["input"].append(trace["handled"] - pressed * 1000)
        out["frame"].append(trace["drawn"] - trace["handled"])
        out["present"].append(pixel * 1000 - trace["drawn"])
    return out


ROWS = [("key", "Key to first changed pixel, median (ms)"),
        ("input", "  press to the page's key handler (ms)"),
        ("frame", "  handler to the end of the frame drawing it (ms)"),
        ("present", "  that frame to the first changed pixel (ms)"),
        ("gap", "Frame gap median (ms)")]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.path.join(HERE, "..", "build", "bench")
    parser.add_argument("--host", default=os.path.join(build, "vexa-zuzorev-present"))
    parser.add_argument("--bare", default=os.path.join(build, "bare-webkit-view"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--presses", type=int, default=20)
    parser.add_argument("--no-chromium", action="store_true")
    parser.add_argument("--bare-feature", action="append", default=[], metavar="IDENTIFIER=0|1")
    args = parser.parse_args()
    page = os.path.join(HERE, "present", "index.html")
    configs = [("host", lambda _: [args.host]), ("bare WebKitGTK", lambda _: [args.bare, page])]
    configs += [(f"bare {feature}", lambda _, f=feature: [args.bare, page, f]) for feature in args.bare_feature]
    if not args.no_chromium:
        configs.append(("chromium", lambda root: [
            side_by_side.CHROMIUM, *side_by_side.CHROMIUM_FLAGS, f"--user-data-dir={root}/chromium",
            f"--window-size={SIZE[0]},{SIZE[1]}", "--window-position=0,0", f"--app=file://{page}"]))
    harness.own_loopback()
    reports = side_by_side.Reports(REPORT_PORT)
    results = {label: {} for label, _ in configs}
    print(f"start: {side_by_side.load()}", flush=True)
    try:
        for n in range(args.runs):
            for label, command in (configs if n % 2 == 0 else configs[::-1]):
                figures = one_run(command, reports, args.presses)
                for key, values in figures.items():
                    results[label].setdefault(key, []).extend(values)
                print(f"run {n + 1} {label}: " + ", ".join(f"{k} {statistics.median(v):.1f}"
                                                          for k, v in figures.items()) + f"; {side_by_side.load()}",
                      flush=True)
    finally:
        reports.close()
    print("\n| Figure | " + " | ".join(label for label, _ in configs) + " |\n|---" + "|---" * len(configs) + "|")
    for key, name in ROWS:
        print(f"| {name} | " + " | ".join(f"{statistics.median(results[label][key]):.1f}" for label, _ in configs) + " |")
    print(f"\n{side_by_side.load()} on {os.cpu_count()} CPUs")


if __name__ == "__main__":
    main()
