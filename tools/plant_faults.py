#!/usr/bin/env python3
"""Measures how well the tests guard the code: plants each fault of tools/faults.json in turn,
rebuilds what the fault's tests run on, runs those tests, restores the file and prints the share
of faults caught by area.

A fault is caught when one of its tests fails; every test named is first run on the clean tree,
where it must pass. A row whose text is not found exactly once in its file is reported stale:
the code moved on and the row needs writing again. Not part of the test command; run it after a
build of the trees the table names (tools/dev.sh test makes both):

    tools/plant_faults.py                 every row
    tools/plant_faults.py --area controls the rows of one area
    tools/plant_faults.py --list          the table, planting nothing
    tools/plant_faults.py --jobs 6        at most 6 build jobs (every core by default)
"""
import argparse
import json
import os
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "tools" / "faults.json"
BUILD = Path(os.environ.get("VEXA_BUILD_DIR", ROOT / "build"))
TREES = {"native": BUILD, "windows": BUILD / "win64"}


def chromium_command(test):
    """The Playwright run of one spec's cases whose titles match `grep`."""
    return ["npx", "playwright", "test", "--config", "tests/browser/playwright.config.mjs", "--reporter=dot",
            test["chromium"], "--grep", test["grep"]]


def test_command(test):
    """The command that runs one of a fault's tests, and what it runs on: a tree and the target in
    it to build, None for the whole tree."""
    if "chromium" in test:
        # The page reaches the browser from the bundle compiled into the dev server alone.
        return chromium_command(test), ("native", "vexa-serve")
    tree = test.get("tree", "native")
    return ["ctest", "--test-dir", str(TREES[tree]), "--output-on-failure", "-R", test["ctest"]], (tree, None)


def environment():
    env = dict(os.environ)
    env.setdefault("VEXA_SERVE", str(BUILD / "src" / "vexa-serve"))
    env.setdefault("VEXA_SOURCE", str(ROOT))
    return env


def run(command, log):
    """Runs `command` from the root with its output to `log`; true when it succeeded."""
    log.write(f"$ {' '.join(command)}\n")
    log.flush()
    return subprocess.run(command, cwd=ROOT, stdout=log, stderr=subprocess.STDOUT, env=environment()).returncode == 0


def rebuild(builds, jobs, log):
    """Builds each (tree, target) of `builds`; a target of None builds the whole tree."""
    for tree, target in sorted(builds, key=str):
        command = ["cmake", "--build", str(TREES[tree]), "-j", str(jobs)] + (["--target", target] if target else [])
        if not run(command, log):
            raise RuntimeError(f"the {tree} tree does not build: see {log.name}")


def plant(row, jobs, log):
    """Plants one fault, runs its tests, restores the file: 'caught', 'escaped', 'stale' or 'unbuilt'."""
    path = ROOT / row["file"]
    text = path.read_text()
    if text.count(row["find"]) != 1:
        return "stale"
    commands = [test_command(t) for t in row["tests"]]
    log.write(f"\n### {row['area']}: {row['file']}: {row['breaks']}\n")
    path.write_text(text.replace(row["find"], row["put"]))
    try:
        try:
            rebuild({build for _, build in commands}, jobs, log)
        except RuntimeError:
            # A fault the compiler refuses is caught before any test; the table wants faults that build.
            return "unbuilt"
        return "escaped" if all(run(command, log) for command, _ in commands) else "caught"
    finally:
        path.write_text(text)


def failing_on_clean_tree(rows, jobs, log):
    """The test commands of `rows` that fail with no fault planted: a fault they would
    catch says nothing."""
    commands = {tuple(command): build for row in rows for command, build in map(test_command, row["tests"])}
    log.write("\n### the clean tree\n")
    rebuild({(tree, None) for tree, _ in commands.values()}, jobs, log)
    return [" ".join(command) for command in commands if not run(list(command), log)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--area", help="only the rows of this area")
    parser.add_argument("--list", action="store_true", help="print the table and plant nothing")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="parallel build jobs")
    parser.add_argument("--log", default="/tmp/plant_faults.log", help="where the builds' and tests' output goes")
    args = parser.parse_args()

    rows = [r for r in json.loads(TABLE.read_text()) if args.area in (None, r["area"])]
    if args.list:
        for r in rows:
            print(f"{r['area']:<12} {r['file']:<40} {r['breaks']}")
        return 0

    results = defaultdict(list)
    trees = set()
    with open(args.log, "w") as log:
        failing = failing_on_clean_tree(rows, args.jobs, log)
        if failing:
            print("tests that fail with no fault planted, see " + log.name + ":", *failing, sep="\n  ")
            return 2
        try:
            for n, row in enumerate(rows, 1):
                outcome = plant(row, args.jobs, log)
                trees |= {test_command(t)[1][0] for t in row["tests"]}
                results[row["area"]].append((outcome, row))
                print(f"[{n}/{len(rows)}] {outcome:<8} {row['area']}: {row['breaks']}", flush=True)
        finally:
            # Every file is back: the trees as the checkout builds them.
            rebuild({(tree, None) for tree in trees}, args.jobs, log)

    print(f"\n{'area':<14}{'caught':>8}{'of':>5}")
    caught = total = 0
    for area, outcomes in sorted(results.items()):
        n = sum(o == "caught" for o, _ in outcomes)
        caught, total = caught + n, total + len(outcomes)
        print(f"{area:<14}{n:>8}{len(outcomes):>5}")
    print(f"{'all':<14}{caught:>8}{total:>5}   {100 * caught / max(total, 1):.0f} %")
    missed = [(o, r) for outcomes in results.values() for o, r in outcomes if o != "caught"]
    for outcome, row in missed:
        print(f"{outcome}: {row['file']}: {row['breaks']}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
