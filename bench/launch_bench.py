#!/usr/bin/python3
"""Launch benchmark of the desktop host under Xvfb (not a test).

Starts the game several times, each on a fresh X server, session bus and
scratch HOME, and prints the median time from launch to the window, to the
page's first painted frame (the window's pixels change from the toolkit's
plain background to the page), and the idle memory: proportional set size
summed over the host and every process below it (WebKit's network and web
processes, their sandbox helpers), some seconds after the first paint; then
the time from a close request to the host's exit (storage commit and the copy
of the save included).

    bench/launch_bench.py [--exe build/src/vexa-zuzorev] [--runs 7] [--idle 5]
                          [--variant LABEL:NAME=VALUE,NAME=VALUE ...]

With --variant the configurations (plus the plain one, "shipped") take turns
run by run, so a busy machine burdens them alike.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testbed"))
import harness  # noqa: E402

# A painted page shows far more colours than the plain window background.
PAINTED_COLOURS = 8


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run(exe, idle, extra_env):
    display = harness.Xvfb()
    scratch = harness.Scratch()
    app = None
    try:
        app = harness.App(exe, display, scratch, extra_env)
        win = display.window(timeout=60)
        t_window = time.monotonic() - app.started
        while harness.distinct_colours(display.capture(win)) < PAINTED_COLOURS:
            if time.monotonic() - app.started > 60:
                raise RuntimeError("no paint within 60 s")
            time.sleep(0.005)
        t_paint = time.monotonic() - app.started
        time.sleep(idle)
        host = app.host_pid()
        pids = [host] + harness.descendants(host)
        names = {}
        total = 0
        for pid in pids:
            kib = pss_kib(pid)
            try:
                with open(f"/proc/{pid}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            names[name] = names.get(name, 0) + kib
            total += kib
        display.send_close(win)
        sent = time.monotonic()
        harness.wait_for(lambda: not harness.alive(host), 30, "the host to exit")
        return t_window, t_paint, total / 1024, time.monotonic() - sent, names
    finally:
        if app:
            app.kill()
        display.close()
        scratch.close()


def parse_variant(text):
    label, _, assignments = text.partition(":")
    return label, dict(item.split("=", 1) for item in assignments.split(",") if item)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser.add_argument("--exe", default=os.path.join(root, "build", "src", "vexa-zuzorev"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=5.0, help="seconds after first paint before measuring memory")
    parser.add_argument("--variant", action="append", default=[], type=parse_variant,
                        help="LABEL:NAME=VALUE,... environment of another configuration")
    args = parser.parse_args()
    variants = [("shipped", {})] + args.variant

    results = {label: ([], [], [], []) for label, _ in variants}
    for n in range(args.runs):
        for label, extra in variants:
            t_window, t_paint, mib, t_exit, names = one_run(args.exe, args.idle, extra)
            for series, value in zip(results[label], (t_window, t_paint, mib, t_exit)):
                series.append(value)
            detail = ", ".join(f"{k} {v / 1024:.0f}" for k, v in sorted(names.items(), key=lambda kv: -kv[1]))
            print(f"{label} run {n + 1}: window {t_window:.3f} s, first paint {t_paint:.3f} s, "
                  f"idle PSS {mib:.0f} MiB ({detail}), close to exit {t_exit:.3f} s", flush=True)
    for label, (windows, paints, memory, exits) in results.items():
        print(f"{label}: median of {args.runs}: window {statistics.median(windows):.3f} s, "
              f"first paint {statistics.median(paints):.3f} s, idle PSS {statistics.median(memory):.0f} MiB, "
              f"close to exit {statistics.median(exits):.3f} s")
    print(f"load average now: {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")


if __name__ == "__main__":
    main()
