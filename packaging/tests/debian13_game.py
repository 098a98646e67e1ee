"""End to end on Debian 13: the package built here, installed with apt into a
minimal Debian 13 ("trixie"), plays there as installed_game.py checks here.

The minimal system is made once with debootstrap from the machine's configured
Debian mirror and kept in CACHE; every run works on an overlay of it, so apt
installs into the pristine system each time and must pull in every dependency
itself. The packages apt fetched are kept beside it for later runs. All mounts
live in a mount namespace of this process's own and are undone at the end.
Afterwards the installed metainfo is validated with Debian 13's AppStream, and
Debian 13's lintian checks the package and its -dbgsym as lintian.py does here.

usage: debian13_game.py <folder with the .deb> <AppStream id> [<folder for the home screenshot>]
"""
import contextlib
import ctypes
import fcntl
import glob
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import check_metainfo
import deb
import installed_game
import lintian

SUITE = "trixie"
CACHE = pathlib.Path("/var/cache/vexa-zuzorev-tests")
BASE = CACHE / SUITE             # the pristine minimal system
DEBS = CACHE / f"{SUITE}-debs"   # what apt fetched, for the next run
LOCK = CACHE / f"{SUITE}.lock"   # one run at a time makes or installs from the cache
MIRROR_TIMEOUT = 20
CLONE_NEWNS = 0x00020000
CHROOT_ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "DEBIAN_FRONTEND": "noninteractive"}


class Failed(Exception):
    """A step that failed, said in one line."""


def configured_mirrors():
    """(main, security) Debian mirror URIs of this machine's apt sources; security may be None."""
    codename = dict(line.rstrip().split("=", 1) for line in open("/etc/os-release") if "=" in line)
    codename = codename.get("VERSION_CODENAME", "").strip('"')
    found = {}

    def note(uri, suites):
        for suite in suites:
            if suite == codename:
                found.setdefault("main", uri.rstrip("/"))
            elif suite == f"{codename}-security":
                found.setdefault("security", uri.rstrip("/"))

    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in pathlib.Path(path).read_text().split("\n\n"):
            fields = {}
            for line in stanza.splitlines():
                if ":" in line and not line.startswith(("#", " ")):
                    key, value = line.split(":", 1)
                    fields[key.strip().lower()] = value.split()
            if "deb" in fields.get("types", []):
                for uri in fields.get("uris", []):
                    note(uri, fields.get("suites", []))
    for path in ["/etc/apt/sources.list", *sorted(glob.glob("/etc/apt/sources.list.d/*.list"))]:
        with contextlib.suppress(FileNotFoundError):
            for line in pathlib.Path(path).read_text().splitlines():
                words = [w for w in line.split("#")[0].split() if not w.startswith("[")]
                if len(words) >= 3 and words[0] == "deb":
                    note(words[1], [words[2]])
    if "main" not in found:
        raise Failed(f"no Debian mirror for {codename!r} in this machine's apt sources")
    return found["main"], found.get("security")


def reachable(mirror, suite):
    """Raises Failed unless the mirror answers for the suite within MIRROR_TIMEOUT."""
    address = f"{mirror}/dists/{suite}/InRelease"
    try:
        with urllib.request.urlopen(address, timeout=MIRROR_TIMEOUT) as answer:
            answer.read(1)
    except OSError as error:
        raise Failed(f"the Debian mirror cannot be reached ({address}: {error}); "
                     f"installing into Debian 13 needs it") from None


def sh(argv, what, **kwargs):
    """Runs argv; raises Failed naming `what`, with the end of its output, when it fails."""
    done = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        tail = (done.stdout + done.stderr).strip().splitlines()[-15:]
        print("\n".join(tail))
        raise Failed(f"{what} failed (exit code {done.returncode})")
    return done.stdout


def in_system(root, command, what):
    return sh(["chroot", str(root), *command], what, env=CHROOT_ENV)


def sources(mirror, security):
    lines = [f"deb {mirror} {SUITE} main", f"deb {mirror} {SUITE}-updates main"]
    if security:
        lines.append(f"deb {security} {SUITE}-security main")
    return "\n".join(lines) + "\n"


def ensure_base(mirror, security):
    """Makes the pristine minimal system in BASE unless a finished one is there."""
    if (BASE / "etc/apt/sources.list").is_file():
        print(f"reusing the minimal Debian 13 in {BASE}")
        return
    started = time.monotonic()
    making = CACHE / f"{SUITE}.making"
    shutil.rmtree(making, ignore_errors=True)
    sh(["debootstrap", "--variant=minbase", SUITE, str(making), mirror], "debootstrap of Debian 13")
    (making / "etc/apt/sources.list").write_text(sources(mirror, security))
    # Renamed only when complete, so an interrupted run leaves nothing to reuse.
    making.rename(BASE)
    print(f"made the minimal Debian 13 in {BASE} in {time.monotonic() - started:.0f} s")


def mount(*args):
    sh(["mount", *args], "mount " + " ".join(args))


def own_mounts():
    """Moves this process into a mount namespace of its own whose mounts reach nowhere else."""
    if ctypes.CDLL(None, use_errno=True).unshare(CLONE_NEWNS) != 0:
        raise Failed(f"no mount namespace of its own: {os.strerror(ctypes.get_errno())}")
    mount("--make-rprivate", "/")


@contextlib.contextmanager
def system_on_overlay(work):
    """The pristine system writable at work/root, set up for WebKit's sandbox; torn down after."""
    root, upper, scratch = work / "root", work / "upper", work / "work"
    for folder in (root, upper, scratch):
        folder.mkdir()
    mount("-t", "overlay", "overlay", "-o", f"lowerdir={BASE},upperdir={upper},workdir={scratch}", str(root))
    try:
        mount("--make-private", str(root))
        mount("-t", "proc", "proc", str(root / "proc"))
        mount("--rbind", "/dev", str(root / "dev"))
        mount("--rbind", "/sys", str(root / "sys"))
        DEBS.mkdir(exist_ok=True)
        mount("--bind", str(DEBS), str(root / "var/cache/apt/archives"))
        yield root
    finally:
        subprocess.run(["umount", "-R", str(root)], check=False)
        if os.path.ismount(root):
            print(f"{root} is still mounted; left in place")
        else:
            shutil.rmtree(work, ignore_errors=True)


def install(root, package):
    """Installs the package with apt as a player would."""
    in_system(root, ["apt-get", "update", "-q", "--error-on=any"], "apt-get update in Debian 13")
    shutil.copy(package, root / "root")
    started = time.monotonic()
    out = sh(["chroot", str(root), "sh", "-c", f"cd /root && apt-get install -y -q ./{package.name}"],
             f"apt-get install ./{package.name} in Debian 13", env=CHROOT_ENV)
    # Versions no longer on the mirror go, so the kept packages do not pile up.
    in_system(root, ["apt-get", "autoclean", "-q"], "apt-get autoclean in Debian 13")
    count = sum(line.startswith("Setting up ") for line in out.splitlines())
    print(f"apt-get install ./{package.name}: {count} packages set up, {time.monotonic() - started:.0f} s")


def share_scratch(root):
    """A scratch HOME at the same path here and in root, with /tmp shared for the X and bus sockets."""
    tmp = pathlib.Path(tempfile.gettempdir())
    for folder in {pathlib.Path("/tmp"), tmp}:
        (root / folder.relative_to("/")).mkdir(parents=True, exist_ok=True)
        mount("--bind", str(folder), str(root / folder.relative_to("/")))
    return installed_game.harness.Scratch(tempfile.mkdtemp(prefix="vexa-debian13-home-"))


def debian13_lintian(root, package):
    """Failures of Debian 13's lintian over package and the -dbgsym beside it."""
    in_system(root, ["apt-get", "install", "-y", "-q", "--no-install-recommends", "lintian"],
              "installing Debian 13's lintian")
    debs = sorted(package.parent.glob("*.deb"))
    for built in debs:
        shutil.copy(built, root / "root")
    return lintian.check(["chroot", str(root)], [f"/root/{built.name}" for built in debs], CHROOT_ENV)


def run(package, app_id, shots):
    mirror, security = configured_mirrors()
    reachable(mirror, SUITE)
    CACHE.mkdir(parents=True, exist_ok=True)
    own_mounts()
    work = pathlib.Path(tempfile.mkdtemp(prefix="vexa-debian13-", dir="/var/tmp"))
    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        ensure_base(mirror, security)
        with system_on_overlay(work) as root:
            install(root, package)
            fcntl.flock(lock, fcntl.LOCK_UN)
            system = share_scratch(root)
            try:
                failures = installed_game.run(root, shots, system)
            finally:
                shutil.rmtree(system.root, ignore_errors=True)
            # The validator comes last: what it pulls in must not stand in for a missing dependency.
            fcntl.flock(lock, fcntl.LOCK_EX)
            in_system(root, ["apt-get", "install", "-y", "-q", "--no-install-recommends", "appstream"],
                      "installing Debian 13's AppStream")
            invalid = check_metainfo.check(["chroot", str(root), "appstreamcli"],
                                           f"/usr/share/metainfo/{app_id}.metainfo.xml")
            invalid += debian13_lintian(root, package)
            for failure in invalid:
                print("FAIL", failure)
    return failures + invalid


def main(deb_folder, app_id, shots=None):
    deb.require_root()
    package = deb.game_deb(deb_folder)
    if shots:
        shots = pathlib.Path(shots)
        shots.mkdir(parents=True, exist_ok=True)
    try:
        failures = run(package, app_id, shots)
    except Failed as failure:
        print(f"FAIL {failure}")
        return 1
    print(f"the game in Debian 13: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
