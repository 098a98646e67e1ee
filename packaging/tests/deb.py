"""Reading a built .deb and installing it into a scratch root without touching the machine."""
import os
import pathlib
import subprocess

APP = "vexa-zuzorev"


def game_deb(folder):
    """The game's .deb in folder, which holds it and its -dbgsym only; anything else
    means the package step misbehaved."""
    debs = sorted(pathlib.Path(folder).glob("*.deb"))
    games = [d for d in debs if not d.name.startswith(f"{APP}-dbgsym_")]
    if len(debs) != 2 or len(games) != 1:
        raise SystemExit(f"expected the game's .deb and its -dbgsym in {folder}, found {[d.name for d in debs]}")
    return games[0]


def field(deb, name):
    """One control field of the package, '' when absent."""
    return subprocess.run(["dpkg-deb", "--field", str(deb), name],
                          check=True, capture_output=True, text=True).stdout.strip()


def entries(deb):
    """{path: (mode string, owner)} for every file and link in the package, paths without './'."""
    listing = subprocess.run(["dpkg-deb", "--contents", str(deb)],
                             check=True, capture_output=True, text=True).stdout
    result = {}
    for line in listing.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        path = path.split(" -> ")[0].removeprefix("./")
        if not mode.startswith("d"):
            result[path] = (mode, owner)
    return result


def depends(deb):
    """The Depends field as a list of alternatives, each a list of (package, relation or None)."""
    clauses = []
    for clause in filter(None, (c.strip() for c in field(deb, "Depends").split(","))):
        alternatives = []
        for alt in clause.split("|"):
            name, _, rest = alt.strip().partition(" ")
            alternatives.append((name.split(":")[0], rest.strip("() ") or None))
        clauses.append(alternatives)
    return clauses


def scratch_install(deb, root):
    """Installs deb into the empty folder root with its own dpkg database; needs root privileges.

    Dependencies are taken from the running system, so they are not checked here."""
    admin = pathlib.Path(root, "var/lib/dpkg")
    for sub in ("info", "updates", "triggers"):
        (admin / sub).mkdir(parents=True, exist_ok=True)
    (admin / "status").touch()
    subprocess.run(["dpkg", f"--root={root}", "--force-depends", "--install", str(deb)],
                   check=True, capture_output=True, text=True)


def scratch_purge(root, package):
    """Purges package from the scratch root made by scratch_install."""
    subprocess.run(["dpkg", f"--root={root}", "--purge", package],
                   check=True, capture_output=True, text=True)


def require_root():
    """dpkg --root still needs root privileges to set owners; without them the check is skipped."""
    if os.geteuid() != 0:
        print("SKIP: installing into a scratch root with dpkg needs root privileges")
        raise SystemExit(77)
