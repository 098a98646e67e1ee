"""Two builds of one commit give the same .deb files, byte for byte: the release
made in a fresh clone (release.py) against the package checks' own build of this
checkout, in another folder at another time; SOURCE_DATE_EPOCH of both is the
last commit's time.

usage: reproducible.py <folder with one build's .deb files> <folder with the other's>
"""
import hashlib
import pathlib
import sys


def digests(folder):
    return {p.name: hashlib.sha256(p.read_bytes()).hexdigest() for p in sorted(pathlib.Path(folder).glob("*.deb"))}


def main(first, second):
    a, b = digests(first), digests(second)
    failures = [] if a.keys() == b.keys() and a else [f"the builds hold {sorted(a)} and {sorted(b)}"]
    for name in sorted(a.keys() & b.keys()):
        print(f"{a[name]}  {first}/{name}\n{b[name]}  {second}/{name}")
        if a[name] != b[name]:
            failures.append(f"{name} differs between the two builds (diffoscope shows where)")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
