"""The release command as a maintainer runs it: `tools/dev.sh release` in a fresh
clone of the checkout (with its uncommitted edits of tracked files, so the clone
holds what the package checks build) makes dist/ with exactly the files of a
release, and `sha256sum -c SHA256SUMS` passes there. The checkout's npm packages
are linked into the clone rather than fetched again: npm ci would install the
same from the same lock file.

usage: release.py <checkout> <work folder>    (the clone becomes <work folder>/vexa-zuzorev)
"""
import os
import pathlib
import shutil
import subprocess
import sys


def sh(argv, **kwargs):
    subprocess.run(argv, check=True, **kwargs)


def clone(source, work):
    """A fresh clone of source in work, with source's tracked edits applied; its path."""
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    target = work / "vexa-zuzorev"
    sh(["git", "clone", "--quiet", "--no-hardlinks", str(source), str(target)])
    edits = subprocess.run(["git", "-C", str(source), "diff", "--binary", "HEAD"],
                           check=True, capture_output=True).stdout
    if edits:
        print("the clone gets the checkout's uncommitted edits of tracked files")
        sh(["git", "-C", str(target), "apply", "--index", "--binary", "-"], input=edits)
    sh(["cp", "-al", str(source / "node_modules"), str(target / "node_modules")])
    # tools/dev.sh runs npm ci when the lock file is newer than what is installed.
    stamp = (source / "node_modules/.package-lock.json").stat()
    os.utime(target / "package-lock.json", ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
    return target


def expected(version, arch, appstream_id):
    return {f"vexa-zuzorev_{version}_{arch}.deb", f"vexa-zuzorev-dbgsym_{version}_{arch}.deb",
            f"vexa-zuzorev-{version}-setup.exe", "vexa-zuzorev.exe.debug",
            f"{appstream_id}.metainfo.xml", "SHA256SUMS"}


def main(source, work, appstream_id):
    source, work = pathlib.Path(source).resolve(), pathlib.Path(work).resolve()
    target = clone(source, work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("VEXA_", "SOURCE_DATE_EPOCH"))}
    sh(["tools/dev.sh", "release"], cwd=target, env=env)
    version = subprocess.run(["dpkg-parsechangelog", "-S", "Version"], cwd=target,
                             check=True, capture_output=True, text=True).stdout.strip()
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip()
    dist = target / "dist"
    got = {p.name for p in dist.iterdir()}
    want = expected(version, arch, appstream_id)
    failures = [f"dist/ lacks {name}" for name in sorted(want - got)]
    failures += [f"dist/ holds {name}, not a file of the release" for name in sorted(got - want)]
    listed = {line.split(None, 1)[1].lstrip("*") for line in (dist / "SHA256SUMS").read_text().splitlines()}
    failures += [f"SHA256SUMS does not list {name}" for name in sorted(got - listed - {"SHA256SUMS"})]
    checked = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=dist, capture_output=True, text=True)
    print(checked.stdout.strip())
    if checked.returncode != 0:
        failures.append(f"sha256sum -c SHA256SUMS fails: {checked.stderr.strip()}")
    for failure in failures:
        print("FAIL", failure)
    print(f"release in {dist}: {len(got)} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
