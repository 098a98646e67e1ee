"""Debian's package checker on the built .deb files: every tag it gives, pedantic
ones included, is printed; any error or warning fails. An override in debian/
only silences a tag where it says why.

usage: lintian.py <folder with the .deb files> [<command prefix>...]
The command prefix (for example `chroot DIR`) runs lintian in another system; the
folder is then a path in that system.
"""
import pathlib
import subprocess
import sys

FAILING = ("E", "W")


def check(command, debs, env=None):
    """Failures of lintian, run by command (its argv prefix) in the environment env, over the files debs."""
    version = subprocess.run([*command, "lintian", "--version"], check=True, capture_output=True, text=True, env=env)
    run = subprocess.run([*command, "lintian", "--pedantic", "--info", "--display-experimental",
                          "--fail-on", "error,warning", *map(str, debs)], capture_output=True, text=True, env=env)
    tags = [line for line in run.stdout.splitlines() if line[:2] in {f"{s}:" for s in "EWIPXO"}]
    print(f"{version.stdout.strip()} on {', '.join(pathlib.Path(d).name for d in debs)}: {len(tags)} tags")
    for line in tags:
        print(line)
    failures = [line for line in tags if line[0] in FAILING]
    if run.returncode != 0 and not failures:
        failures.append(f"lintian exited with {run.returncode}: {run.stderr.strip()[-2000:]}")
    return failures


def main(folder, *prefix):
    debs = sorted(pathlib.Path(folder).glob("*.deb"))
    if not debs:
        print(f"FAIL no .deb in {folder}")
        return 1
    failures = check(list(prefix), debs)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
