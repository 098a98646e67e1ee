#!/usr/bin/env python3
"""Prints the slowest entries of a ctest run from its JUnit report (ctest --output-junit).

usage: slowest_tests.py REPORT [COUNT]
"""

import sys
import xml.etree.ElementTree as ET

DEFAULT_COUNT = 10


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    count = int(argv[2]) if len(argv) == 3 else DEFAULT_COUNT
    try:
        cases = ET.parse(argv[1]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"slowest_tests: cannot read {argv[1]}: {e}", file=sys.stderr)
        return 1
    timed = sorted(((float(c.get("time", 0)), c.get("name"), c.get("status", "")) for c in cases), reverse=True)
    total = sum(t for t, _, _ in timed)
    print(f"Slowest {min(count, len(timed))} of {len(timed)} entries (entries add up to {total:.0f} s):")
    for seconds, name, status in timed[:count]:
        print(f"  {seconds:8.1f} s  {name}{'' if status in ('run', '') else '  (' + status + ')'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
