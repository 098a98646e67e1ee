#!/usr/bin/python3
"""The desktop host against Chromium in app mode on the same files (not a test).

Each run starts every configuration in turn (the order flips run by run) on a
fresh Xvfb, so a busy machine burdens them alike. Both sides show the game's
page with the benchmark probe added (build/bench/probe-web): the host linked
against it (vexa-zuzorev-probe) and Chromium reading it from vexa-serve-probe.
Per configuration and run:

  1. fresh profile: launch to the window, launch to the first painted frame (a
     single middle row of the window shows PAINTED_COLOURS colours, read every
     10 ms), idle PSS over the process tree after --idle s; F9 makes the probe
     start a Gun Run, count its animation frames for 12 s after a 2 s warm-up
     and report; PSS during the run; then --presses Space presses through XTEST,
     each timed to the first change of an 80 x 80 patch of sky above the runner
     that only a jump draws into (read about every millisecond), split by the
     probe's trace of each press into: to the page's key handler, to the end of
     the animation frame that draws the jump, and to the first changed pixel;
  2. second launch on the same profile: window, first paint and idle PSS;
  3. a 1920 x 1080 window: frames during a Gun Run.

With the frame figures come the CPU time the process tree and the X server
spent per frame (whole and by part) and the minor page faults per frame: on a
busy machine the frame rate tells who got the CPU, the CPU per frame what a
quiet machine would see.

    bench/side_by_side.py [--runs 3] [--presses 18] [--idle 5] [--baseline EXE]
                          [--renderer NAME] [--variant LABEL[@EXE]:NAME=VALUE,...]
                          [--no-chromium] [--no-large]

--renderer adds the host with GTK's renderer NAME (GSK_RENDERER) as
configuration NAME; --variant a host configuration with extra environment
(and, after @, another build of build/bench/vexa-zuzorev-probe), --baseline
one with another build alone. The benchmark takes a loopback of its own where
the system allows it, so several can run at once (on Debian 12 here and in a
Debian 13 chroot, say) with the probe's one report port. The medians and the
ratios host / Chromium come last, with the load average.
"""

import argparse
import contextlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import http.server

from Xlib import X, error as xerror
from Xlib.ext import xtest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "testbed"))
import harness  # noqa: E402

REPORT_PORT = 47652          # the probe posts its frame figures here
PAINTED_COLOURS = 8          # a painted page shows far more colours than a plain window
PAINT_POLL_S = 0.010
PATCH_POLL_S = 0.001
PATCH = 80
# The runner's anchor is (125, H - 90); the picture's highest pixels and their
# glow end about 165 px above the bottom, so the patch starts just above them
# (the first frame of a jump lifts the runner about 11 px), clear of stars and shots.
PATCH_X = 125 - PATCH // 2
PATCH_BOTTOM_LIFT = 165
JUMP_SETTLE_S = 1.2          # a jump lasts about 0.9 s
CHANGED_PIXELS = 40          # a coin crossing the patch is 16 x 16; the rising runner far more
SMALL = (1280, 720)
LARGE = (1920, 1080)
CHROMIUM = "/usr/bin/chromium"
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run",
                  # without it a warning bar about --no-sandbox takes 57 px off the page
                  "--test-type"]
LAUNCH_TIMEOUT_S = 60
FRAMES_TIMEOUT_S = 60
PROBE_WARM_UP_S = 2.0        # as in bench-probe.js
PROBE_COUNT_S = 12.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
CPU_PARTS = ("main", "web", "other", "x")
KEY_TRACE_TIMEOUT_S = 5


class Screen(harness.Xvfb):
    """A fresh Xvfb of the given size, read sparingly."""

    def __init__(self, size):
        super().__init__(size=size)
        self.root = self.x.screen().root

    def close(self):
        self.x.close()
        super().close()

    def big_window(self):
        """The first mapped top-level window at least 640 x 400 (no window manager runs)."""
        for win in self.root.query_tree().children:
            try:
                if win.get_attributes().map_state != X.IsViewable:
                    continue
                g = win.get_geometry()
            except xerror.XError:
                continue
            if g.width >= 640 and g.height >= 400:
                return win
        return None

    def row_colours(self, win):
        """How many colours the window's middle row shows."""
        try:
            g = win.get_geometry()
            data = win.get_image(0, g.height // 2, g.width, 1, X.ZPixmap, 0xFFFFFFFF).data
        except xerror.XError:
            return 0
        return len({data[i:i + 3] for i in range(0, len(data), 4)})

    def patch(self, win, height):
        return win.get_image(PATCH_X, height - PATCH_BOTTOM_LIFT - PATCH, PATCH, PATCH, X.ZPixmap, 0xFFFFFFFF).data

    def focus(self, win):
        g = win.get_geometry()
        xtest.fake_input(self.x, X.MotionNotify, x=g.x + g.width // 2, y=g.y + 40)
        win.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()

    def resize(self, win, size):
        win.configure(x=0, y=0, width=size[0], height=size[1])
        self.x.sync()


class Reports:
    """The loopback server the probe posts to: its frame figures, and a trace of
    each Space press during a run."""

    def __init__(self, port=REPORT_PORT):
        self.cond = threading.Condition()
        self.latest = None
        self.keys = []
        reports = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _head(self, code):
                self.send_response(code)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_OPTIONS(self):
                self._head(204)

            def do_POST(self):
                data = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))))
                self._head(204)
                with reports.cond:
                    if self.path == "/report/key":
                        reports.keys.append(data)
                    else:
                        reports.latest = data
                    reports.cond.notify_all()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def clear(self):
        with self.cond:
            self.latest = None
            self.keys = []

    def wait(self, timeout):
        with self.cond:
            if not self.cond.wait_for(lambda: self.latest is not None, timeout):
                raise RuntimeError("the probe reported no frames")
            return self.latest

    def wait_keys(self, count, timeout):
        """The first `count` key traces, or as many as came within `timeout` s."""
        with self.cond:
            self.cond.wait_for(lambda: len(self.keys) >= count, timeout)
            return self.keys[:count]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def pss_mib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total / 1024


class Launch:
    """One start of a configuration on `screen`: the host under its own session
    bus, or Chromium in app mode on the dev server's address."""

    def __init__(self, config, screen, scratch, size):
        self.config = config
        self.started = time.monotonic()
        env = scratch.env(screen, config.get("env"))
        if config["kind"] == "host":
            cmd = ["dbus-run-session", "--config-file", harness.BUS_CONFIG, "--", config["exe"]]
        else:
            cmd = [CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={scratch.root}/chromium",
                   f"--window-size={size[0]},{size[1]}", "--window-position=0,0", f"--app={config['url']}"]
        self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)

    def tree(self):
        """The measured processes: the host and all below it, or Chromium and all below it."""
        if self.config["kind"] == "host":
            exe = os.path.realpath(self.config["exe"])
            for pid in harness.descendants(self.proc.pid):
                try:
                    if os.readlink(f"/proc/{pid}/exe") == exe:
                        return [pid] + harness.descendants(pid)
                except OSError:
                    pass
            return []
        return [self.proc.pid] + harness.descendants(self.proc.pid)

    def stop(self, screen, win):
        if win is not None:
            screen.send_close(win)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)


def wait_window(screen, launch):
    deadline = launch.started + LAUNCH_TIMEOUT_S
    while time.monotonic() < deadline:
        win = screen.big_window()
        if win is not None:
            return win, time.monotonic() - launch.started
        time.sleep(PAINT_POLL_S)
    raise RuntimeError("no window")


def wait_paint(screen, launch):
    """Seconds from launch to the first painted frame, and the window (the one
    first seen can be replaced before the page shows)."""
    deadline = launch.started + LAUNCH_TIMEOUT_S
    while True:
        win = screen.big_window()
        if win is not None and screen.row_colours(win) >= PAINTED_COLOURS:
            return time.monotonic() - launch.started, win
        if time.monotonic() > deadline:
            raise RuntimeError("no paint")
        time.sleep(PAINT_POLL_S)


def changed(a, b):
    return sum(1 for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])


def key_latencies(screen, win, height, presses):
    """For each Space press, its wall-clock time and that of the first change of
    the sky patch (None if none came within a second)."""
    found = []
    attempts = 0
    while sum(1 for _, seen in found if seen) < presses and attempts < presses * 3:
        attempts += 1
        time.sleep(JUMP_SETTLE_S)
        before = screen.patch(win, height)
        time.sleep(0.05)
        if changed(before, screen.patch(win, height)):
            continue  # a coin is crossing; try again
        pressed = time.time()
        screen.key("space")
        seen = None
        while seen is None and time.time() - pressed <= 1.0:
            if changed(before, screen.patch(win, height)) >= CHANGED_PIXELS:
                seen = time.time()
            else:
                time.sleep(PATCH_POLL_S)
        found.append((pressed, seen))
    return found


def key_stages(presses, traces):
    """Milliseconds from the press to the page's handler, from the handler to the
    end of the animation frame that draws the jump, and from there to the first
    changed pixel, per press that changed the patch; the probe traces every
    press in order."""
    stages = {"key_input": [], "key_frame": [], "key_present": []}
    for (pressed, seen), trace in zip(presses, traces):
        if seen is None:
            continue
        stages["key_input"].append(trace["handled"] - pressed * 1000)
        stages["key_frame"].append(trace["drawn"] - trace["handled"])
        stages["key_present"].append(seen * 1000 - trace["drawn"])
    return stages


def counters(pids):
    """CPU seconds (user plus system) and minor page faults so far of `pids`."""
    cpu = faults = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu += int(fields[11]) + int(fields[12])
            faults += int(fields[7])
        except (OSError, IndexError):
            pass
    return cpu / CLOCK_TICKS, faults


def role(pid, root):
    """Which part of a configuration `pid` is: the program itself, its web
    (renderer) process, or anything else below it."""
    if pid == root:
        return "main"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            cmdline = f.read()
        with open(f"/proc/{pid}/comm") as f:
            comm = f.read()
    except OSError:
        return "other"
    return "web" if comm.startswith("WebKitWebProces") or b"--type=renderer" in cmdline else "other"


@contextlib.contextmanager
def launched(config, profile, size):
    """`config` started on a fresh X server of `size`; closed politely afterwards."""
    screen = Screen(size)
    launch = Launch(config, screen, profile, size)
    state = {"win": None}
    try:
        yield screen, launch, state
    finally:
        launch.stop(screen, state["win"])
        screen.close()


def run_frames(screen, launch, win, reports, size):
    """The probe's frame figures of a Gun Run in a window of `size`, with the CPU
    time that the process tree and the X server spent per frame while counting."""
    screen.resize(win, size)
    reports.clear()
    screen.focus(win)
    screen.key("F9")
    time.sleep(PROBE_WARM_UP_S)
    tree = launch.tree()
    groups = {"x": [screen.proc.pid]}
    for pid in tree:
        groups.setdefault(role(pid, tree[0]), []).append(pid)
    before = {name: counters(pids) for name, pids in groups.items()}
    frames = reports.wait(FRAMES_TIMEOUT_S)
    count = frames["fps"] * PROBE_COUNT_S
    for name, pids in groups.items():
        cpu, faults = counters(pids)
        frames[f"cpu_{name}"] = (cpu - before[name][0]) * 1000 / count
        frames[f"faults_{name}"] = (faults - before[name][1]) / count
    frames["cpu_ms"] = sum(frames[f"cpu_{name}"] for name in groups)
    if (frames["width"], frames["height"]) != size:
        raise RuntimeError(f"the page is {frames['width']} x {frames['height']}, not {size[0]} x {size[1]}")
    return frames


def measure(config, reports, args, scratch_root):
    """One run of `config`: the three launches described above; a dict of figures."""
    out = {}
    profile = harness.Scratch(scratch_root)

    with launched(config, profile, SMALL) as (screen, launch, state):
        state["win"], out["window"] = wait_window(screen, launch)
        out["paint"], state["win"] = wait_paint(screen, launch)
        time.sleep(args.idle)
        out["idle_pss"] = pss_mib(launch.tree())
        frames = run_frames(screen, launch, state["win"], reports, SMALL)
        out["pss_run"] = pss_mib(launch.tree())
        out.update(fps=frames["fps"], gap_median=frames["median"], gap_p95=frames["p95"], cpu_frame=frames["cpu_ms"],
                   **{f"cpu_frame_{name}": frames.get(f"cpu_{name}", 0.0) for name in CPU_PARTS},
                   **{f"faults_{name}": frames.get(f"faults_{name}", 0.0) for name in ("main", "web")})
        reports.clear()
        presses = key_latencies(screen, state["win"], SMALL[1], args.presses)
        lat = [(seen - pressed) * 1000 for pressed, seen in presses if seen]
        out["key_median"] = statistics.median(lat) if lat else float("nan")
        out["key_max"] = max(lat) if lat else float("nan")
        out["presses"] = len(lat)
        stages = key_stages(presses, reports.wait_keys(len(presses), KEY_TRACE_TIMEOUT_S))
        out.update({name: statistics.median(v) for name, v in stages.items() if v})
        if "key_present" in out:
            out["key_present_frames"] = out["key_present"] / frames["median"]

    with launched(config, profile, SMALL) as (screen, launch, state):
        state["win"], out["window2"] = wait_window(screen, launch)
        out["paint2"], state["win"] = wait_paint(screen, launch)
        time.sleep(args.idle)
        out["idle_pss2"] = pss_mib(launch.tree())

    if not args.no_large:
        with launched(config, profile, LARGE) as (screen, launch, state):
            state["win"], _ = wait_window(screen, launch)
            _, state["win"] = wait_paint(screen, launch)
            frames = run_frames(screen, launch, state["win"], reports, LARGE)
            out.update(fps_large=frames["fps"], gap_median_large=frames["median"], gap_p95_large=frames["p95"],
                       cpu_frame_large=frames["cpu_ms"])
    return out


ROWS = [
    ("window", "Launch to window, fresh profile (s)", "{:.2f}"),
    ("paint", "Launch to first painted frame, fresh profile (s)", "{:.2f}"),
    ("window2", "Launch to window, second launch (s)", "{:.2f}"),
    ("paint2", "Launch to first painted frame, second launch (s)", "{:.2f}"),
    ("idle_pss", "Idle PSS, whole process tree (MiB)", "{:.0f}"),
    ("idle_pss2", "Idle PSS, whole process tree, second launch (MiB)", "{:.0f}"),
    ("key_median", "Key to first changed pixel, median (ms)", "{:.1f}"),
    ("key_max", "Key to first changed pixel, max (ms)", "{:.1f}"),
    ("key_input", "  press to the page's key handler, median (ms)", "{:.1f}"),
    ("key_frame", "  handler to the end of the frame drawing the jump, median (ms)", "{:.1f}"),
    ("key_present", "  that frame to the first changed pixel, median (ms)", "{:.1f}"),
    ("key_present_frames", "  that in frame gaps (frames of buffering)", "{:.1f}"),
    ("fps", "Frames per second, Gun Run 1280 x 720", "{:.1f}"),
    ("gap_median", "Frame gap median, 1280 x 720 (ms)", "{:.1f}"),
    ("gap_p95", "Frame gap 95th percentile, 1280 x 720 (ms)", "{:.1f}"),
    ("cpu_frame", "CPU per frame, process tree and X server, 1280 x 720 (ms)", "{:.1f}"),
    ("cpu_frame_main", "  of which the program's main process (host UI process / Chromium browser)", "{:.1f}"),
    ("cpu_frame_web", "  of which the web process (WebKit web process / Chromium renderer)", "{:.1f}"),
    ("cpu_frame_other", "  of which the other processes (network, Chromium GPU and utility)", "{:.1f}"),
    ("cpu_frame_x", "  of which the X server", "{:.1f}"),
    ("faults_main", "Minor page faults per frame, main process, 1280 x 720", "{:.0f}"),
    ("faults_web", "Minor page faults per frame, web process, 1280 x 720", "{:.0f}"),
    ("fps_large", "Frames per second, Gun Run 1920 x 1080", "{:.1f}"),
    ("gap_median_large", "Frame gap median, 1920 x 1080 (ms)", "{:.1f}"),
    ("gap_p95_large", "Frame gap 95th percentile, 1920 x 1080 (ms)", "{:.1f}"),
    ("cpu_frame_large", "CPU per frame, process tree and X server, 1920 x 1080 (ms)", "{:.1f}"),
    ("pss_run", "PSS during a Gun Run, whole process tree (MiB)", "{:.0f}"),
]


def load():
    return "load average {:.2f} {:.2f} {:.2f}".format(*os.getloadavg())


def print_table(results, runs):
    labels = list(results)
    medians = {label: {key: statistics.median(v) for key, v in series.items()} for label, series in results.items()}
    hosts = [label for label in labels if label != "chromium"]
    head = ["Figure (median of %d runs)" % runs] + labels
    if "chromium" in results:
        head += [f"{label} / chromium" for label in hosts]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for key, name, fmt in ROWS:
        if not any(key in m for m in medians.values()):
            continue
        cells = [name] + [fmt.format(medians[label][key]) if key in medians[label] else "-" for label in labels]
        if "chromium" in results:
            base = medians["chromium"].get(key)
            for label in hosts:
                value = medians[label].get(key)
                cells.append(f"{value / base:.2f}" if value is not None and base else "-")
        print("| " + " | ".join(cells) + " |")


def parse_variant(text):
    """LABEL[@EXE]:NAME=VALUE,... as (label, exe or None, environment)."""
    head, _, assignments = text.partition(":")
    label, _, exe = head.partition("@")
    return label, exe or None, dict(item.split("=", 1) for item in assignments.split(",") if item)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.path.join(ROOT, "build", "bench")
    parser.add_argument("--host", default=os.path.join(build, "vexa-zuzorev-probe"))
    parser.add_argument("--baseline", metavar="EXE",
                        help="another build of the probe host, e.g. from before a change, as configuration 'baseline'")
    parser.add_argument("--serve", default=os.path.join(build, "vexa-serve-probe"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--presses", type=int, default=18)
    parser.add_argument("--idle", type=float, default=5.0, help="seconds after first paint before idle PSS")
    parser.add_argument("--variant", action="append", default=[], type=parse_variant,
                        help="LABEL[@EXE]:NAME=VALUE,... another host configuration: extra environment, "
                             "optionally another build of the probe host")
    parser.add_argument("--renderer", action="append", default=[], metavar="NAME",
                        help="another host configuration, NAME, with GSK_RENDERER=NAME (cairo, gl, ngl, vulkan)")
    parser.add_argument("--no-chromium", action="store_true")
    parser.add_argument("--no-large", action="store_true", help="skip the 1920 x 1080 run")
    args = parser.parse_args()

    configs = [("host", {"kind": "host", "exe": args.host})]
    if args.baseline:
        configs.append(("baseline", {"kind": "host", "exe": args.baseline}))
    configs += [(name, {"kind": "host", "exe": args.host, "env": {"GSK_RENDERER": name}}) for name in args.renderer]
    configs += [(label, {"kind": "host", "exe": exe or args.host, "env": env}) for label, exe, env in args.variant]
    harness.own_loopback()
    serve = None
    if not args.no_chromium:
        serve = subprocess.Popen([args.serve, "--port", "0"], stdout=subprocess.PIPE, text=True)
        port = serve.stdout.readline().strip().rsplit(":", 1)[1].rstrip("/")
        configs.append(("chromium", {"kind": "chromium", "url": f"http://127.0.0.1:{port}/index.html"}))

    reports = Reports()
    results = {label: {} for label, _ in configs}
    began = time.monotonic()
    print(f"start: {load()}", flush=True)
    try:
        for n in range(args.runs):
            order = configs if n % 2 == 0 else configs[::-1]
            for label, config in order:
                scratch = tempfile.mkdtemp(prefix="vexa-bench-")
                try:
                    figures = measure(config, reports, args, scratch)
                except RuntimeError as failure:
                    # One lost run (a launch that never paints, a probe that
                    # never reports) leaves the others' figures standing.
                    print(f"run {n + 1} {label}: failed, {failure}; {load()}", flush=True)
                    continue
                finally:
                    shutil.rmtree(scratch, ignore_errors=True)
                for key, value in figures.items():
                    results[label].setdefault(key, []).append(value)
                shown = ", ".join(f"{k} {v:.3g}" for k, v in figures.items())
                print(f"run {n + 1} {label}: {shown}; {load()}", flush=True)
    finally:
        reports.close()
        if serve:
            serve.terminate()
            serve.wait(10)
    print()
    print_table(results, args.runs)
    print(f"\n{load()} on {os.cpu_count()} CPUs; {time.monotonic() - began:.0f} s")


if __name__ == "__main__":
    main()
