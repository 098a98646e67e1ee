"""Every place that shows the game's version agrees with the one CMake project version.

usage: check_versions.py <version> <metainfo.xml> <folder with the .deb> <release.js> <manual page>
"""
import re
import sys
import xml.etree.ElementTree as ET

import deb


def metainfo_release(path):
    """The newest release listed in the metainfo (AppStream lists newest first)."""
    release = ET.parse(path).getroot().find("releases/release")
    return None if release is None else release.get("version")


def updater_version(path):
    """The update gate's own CURRENT_VERSION literal, None when the script holds none."""
    found = re.findall(r"\bCURRENT_VERSION\s*=\s*[\"']([^\"']*)[\"']", open(path, encoding="utf-8").read())
    return found[0] if len(found) == 1 else None


def manual_version(path):
    """The version in the manual page's footer (.TH's fourth argument, "vexa-zuzorev 0.2.0")."""
    found = re.search(r'^\.TH\s+\S+\s+\S+\s+\S+\s+"[^"\s]+ ([^"]*)"', open(path, encoding="utf-8").read(), re.MULTILINE)
    return found[1] if found else None


def main(version, metainfo, deb_folder, updater, manual):
    package = deb.game_deb(deb_folder)
    arch = deb.field(package, "Architecture")
    # where the version shows, what it says there
    shown = [
        ("metainfo newest release", metainfo_release(metainfo)),
        ("package Version field", deb.field(package, "Version")),
        ("package file name", package.name),
        ("update gate CURRENT_VERSION", updater_version(updater)),
        ("manual page footer", manual_version(manual)),
    ]
    wanted = {"package file name": f"vexa-zuzorev_{version}_{arch}.deb"}
    failures = [f"{where}: {got!r}, expected {wanted.get(where, version)!r}"
                for where, got in shown if got != wanted.get(where, version)]
    for line in failures:
        print("FAIL", line)
    print(f"{len(shown)} places checked against {version}, {len(failures)} disagree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
