"""The Debian package: exactly the game's files, launcher metadata that points at them,
the project's copyright file, dependencies that cover every library the executable
links, a -dbgsym that holds the executable's debug information, and a clean removal.

usage: check_package.py <folder with the .deb> <source folder> <AppStream id>
"""
import configparser
import filecmp
import gzip
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import deb

APP = "vexa-zuzorev"
EXECUTABLE = "-rwxr-xr-x"
DATA = "-rw-r--r--"
FONT_FAMILIES = ("barlow-condensed", "inter")


def expected_files(appstream_id):
    """Every file the package may hold, with its mode; nothing else (no dev server, no tests)."""
    files = {
        f"usr/games/{APP}": EXECUTABLE,
        f"usr/share/man/man6/{APP}.6.gz": DATA,
        f"usr/share/doc/{APP}/changelog.gz": DATA,
        f"usr/share/doc/{APP}/copyright": DATA,
        f"usr/share/applications/{APP}.desktop": DATA,
        f"usr/share/metainfo/{appstream_id}.metainfo.xml": DATA,
        f"usr/share/icons/hicolor/scalable/apps/{APP}.svg": DATA,
    }
    for size in (48, 128, 256):
        files[f"usr/share/icons/hicolor/{size}x{size}/apps/{APP}.png"] = DATA
    for family in FONT_FAMILIES:
        files[f"usr/share/doc/{APP}/fonts/{family}-license.txt.gz"] = DATA
    return files


def check_contents(package, appstream_id):
    got = deb.entries(package)
    want = expected_files(appstream_id)
    failures = [f"unexpected file in package: {p}" for p in sorted(got.keys() - want.keys())]
    failures += [f"missing from package: {p}" for p in sorted(want.keys() - got.keys())]
    failures += [f"{p}: mode {got[p][0]} owner {got[p][1]}, expected {mode} root/root"
                 for p, mode in want.items() if p in got and got[p] != (mode, "root/root")]
    return failures


def words(text):
    """The words of text, a DEP-5 field's "." lines (its blank lines) left out."""
    return " ".join(w for line in text.splitlines() if line.strip() != "." for w in line.split())


def check_launcher(root, source, appstream_id):
    """The desktop entry and metainfo name things that the package really installs."""
    share = root / "usr/share"
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(share / f"applications/{APP}.desktop")
    desktop = entry["Desktop Entry"]
    meta = ET.parse(share / f"metainfo/{appstream_id}.metainfo.xml").getroot()
    exe = pathlib.PurePosixPath(desktop["Exec"].split()[0])
    licence = (source / "LICENSE").read_text().split("\n\n", 2)[2]
    icon_dirs = ["scalable"] + [f"{s}x{s}" for s in (48, 128, 256)]
    # what must hold, why a desktop needs it
    facts = [
        (exe == pathlib.PurePosixPath("/usr/games", APP) and (root / exe.relative_to("/")).is_file(),
         f"Exec={exe} is the installed executable in /usr/games"),
        (all(any((share / f"icons/hicolor/{d}/apps/{desktop['Icon']}.{ext}").is_file()
                 for ext in ("png", "svg")) for d in icon_dirs),
         f"Icon={desktop['Icon']} has an installed icon at every size"),
        (desktop.get("StartupWMClass") == exe.name, "StartupWMClass is the program name, the window's class"),
        (meta.findtext("id") == appstream_id, "the metainfo file is named after its component id"),
        (meta.findtext("launchable[@type='desktop-id']") == f"{APP}.desktop",
         "the metainfo's launchable is the installed desktop entry"),
        (meta.findtext("provides/binary") == exe.name, "the metainfo provides the installed executable"),
        (filecmp.cmp(share / f"doc/{APP}/copyright", source / "debian/copyright", shallow=False),
         "the copyright file is the project's"),
        (words(licence) in words((share / f"doc/{APP}/copyright").read_text()),
         "the copyright file holds the licence of LICENSE"),
        (filecmp.cmp(share / f"applications/{APP}.desktop", source / f"packaging/{APP}.desktop", shallow=False),
         "the installed desktop entry is the project's"),
        (filecmp.cmp(share / f"icons/hicolor/scalable/apps/{APP}.svg", source / "web/icon.svg", shallow=False),
         "the scalable icon is the game's icon.svg"),
    ] + [
        (gzip.open(share / f"doc/{APP}/fonts/{family}-license.txt.gz").read()
         == (source / f"node_modules/@fontsource/{family}/LICENSE").read_bytes(),
         f"the {family} licence is the font package's own")
        for family in FONT_FAMILIES
    ]
    return [f"launcher: {why}" for ok, why in facts if not ok]


# What WebKit's GStreamer backend needs to play the page's sound.
SOUND_PACKAGES = ("gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good")


def owners(soname):
    """Debian packages that ship a library file of that name."""
    found = subprocess.run(["dpkg-query", "--search", f"*/{soname}"], capture_output=True, text=True).stdout
    return {line.split(":")[0].strip() for line in found.splitlines() if ":" in line}


def check_dependencies(package, executable):
    clauses = deb.depends(package)
    named = {name for clause in clauses for name, _ in clause}
    dynamic = subprocess.run(["readelf", "--dynamic", str(executable)],
                             check=True, capture_output=True, text=True).stdout
    needed = [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
    failures = [f"the executable does not link {lib}: not the game's host"
                for lib in ("libwebkitgtk-6.0.so.4", "libgtk-4.so.1") if lib not in needed]
    failures += [f"{name} is not in Depends: WebKit's audio sink needs it" for name in SOUND_PACKAGES if name not in named]
    for lib in needed:
        if not owners(lib) & named:
            failures.append(f"{lib} (from {sorted(owners(lib))}) is not covered by Depends: {sorted(named)}")
    for clause in clauses:
        if not any(installed_satisfies(name, relation) for name, relation in clause):
            failures.append(f"Depends clause {clause} is not satisfiable on this Debian system")
    return failures


def check_debug_symbols(folder, executable):
    """The -dbgsym package holds the debug file that debuggers look up by the executable's build id."""
    notes = subprocess.run(["readelf", "--notes", str(executable)], check=True, capture_output=True, text=True).stdout
    build_id = next((line.split(":", 1)[1].strip() for line in notes.splitlines() if "Build ID:" in line), None)
    if not build_id:
        return ["the executable has no build id"]
    debs = [d for d in pathlib.Path(folder).glob(f"{APP}-dbgsym_*.deb")]
    want = f"usr/lib/debug/.build-id/{build_id[:2]}/{build_id[2:]}.debug"
    if not debs or want not in deb.entries(debs[0]):
        return [f"the -dbgsym package lacks {want}, the debug file of the executable"]
    return []


def installed_satisfies(name, relation):
    version = subprocess.run(["dpkg-query", "--show", "--showformat=${Version}", name],
                             capture_output=True, text=True).stdout.strip()
    if not version or relation is None:
        return bool(version)
    op, wanted = relation.split()
    return subprocess.run(["dpkg", "--compare-versions", version, op, wanted]).returncode == 0


def main(deb_folder, source, appstream_id):
    deb.require_root()
    package = deb.game_deb(deb_folder)
    failures = check_contents(package, appstream_id)
    with tempfile.TemporaryDirectory(prefix="vexa-root-") as scratch:
        root = pathlib.Path(scratch)
        deb.scratch_install(package, root)
        failures += check_launcher(root, pathlib.Path(source), appstream_id)
        failures += check_dependencies(package, root / f"usr/games/{APP}")
        failures += check_debug_symbols(deb_folder, root / f"usr/games/{APP}")
        deb.scratch_purge(root, APP)
        ours = {root / "var", root / "var/lib"}
        left = [str(p.relative_to(root)) for p in root.rglob("*")
                if p not in ours and not p.is_relative_to(root / "var/lib/dpkg")]
        failures += [f"left behind after purge: {p}" for p in left]
    for line in failures:
        print("FAIL", line)
    print(f"Depends: {deb.field(package, 'Depends')}")
    print(f"package checked: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
