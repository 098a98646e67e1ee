"""Two builds of one commit give the same files, byte for byte. The .deb files:
the release made in a fresh clone (release.py) against the package checks' own
build of this checkout, in another folder at another time, SOURCE_DATE_EPOCH of
both the last commit's time. The unsigned Windows installer and debug file: the
release's against a second Windows tree built here from the clone, in another
folder at another time.

usage: reproducible.py <clone with dist/> <folder with the other build's .deb files>
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys

WINDOWS_FILES = ("packaging/windows/vexa-zuzorev-{version}-setup.exe", "src/vexa-zuzorev.exe.debug")


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def compare(pairs):
    """Failures for the (release file, other build's file) pairs that differ or are missing."""
    failures = []
    for ours, other in pairs:
        if not (ours.is_file() and other.is_file()):
            failures.append(f"{ours.name}: missing in one of the builds ({ours}, {other})")
            continue
        print(f"{digest(ours)}  {ours}\n{digest(other)}  {other}")
        if digest(ours) != digest(other):
            failures.append(f"{ours.name} differs between the two builds (diffoscope shows where)")
    return failures


def windows_again(clone):
    """A second Windows tree of the clone, built as the release builds its own, unsigned; its folder.

    binutils date the PE files they write (objcopy's stripped executable and debug file)
    SOURCE_DATE_EPOCH when it is set, as the release sets it, else now."""
    tree = clone / "build/again-win64"
    shutil.rmtree(tree, ignore_errors=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VEXA_")}
    env["SOURCE_DATE_EPOCH"] = subprocess.run(["git", "-C", str(clone), "log", "-1", "--format=%ct"],
                                              check=True, capture_output=True, text=True).stdout.strip()
    subprocess.run(["cmake", "-S", str(clone), "-B", str(tree),
                    f"--toolchain={clone / 'cmake/mingw-w64-x86_64.cmake'}", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DVEXA_BUILD_TESTS=OFF", "-DVEXA_SIGN_PKCS12="], check=True, stdout=subprocess.DEVNULL, env=env)
    subprocess.run(["cmake", "--build", str(tree), "-j", str(os.cpu_count())], check=True,
                   stdout=subprocess.DEVNULL, env=env)
    return tree


def main(clone, debs):
    clone, debs = pathlib.Path(clone), pathlib.Path(debs)
    dist = clone / "dist"
    ours = sorted(dist.glob("*.deb"))
    failures = [] if ours else [f"no .deb in {dist}"]
    failures += compare([(deb, debs / deb.name) for deb in ours])
    version = subprocess.run(["dpkg-parsechangelog", "-S", "Version"], cwd=clone,
                             check=True, capture_output=True, text=True).stdout.strip()
    tree = windows_again(clone)
    files = [tree / f.format(version=version) for f in WINDOWS_FILES]
    failures += compare([(dist / f.name, f) for f in files])
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
