"""What software centres show and carry over from the metainfo: the licence of
the project and its fonts, the controls it plays with, the id of the first
package named as replaced (so installs and reviews under that id move to the
new one), and screenshots that exist: each image's address is a file of this
repository on the forge at the release's tag, kept under packaging/screenshots
at the size the metainfo gives, and every file kept there is shown.

usage: check_listing.py <metainfo file> <source folder> <old AppStream id>
"""
import pathlib
import sys
import xml.etree.ElementTree as ET

from PIL import Image

LICENSE = "MIT AND OFL-1.1"
CONTROLS = {"recommends": {"keyboard", "pointing"}, "supports": {"gamepad"}}
SCREENSHOTS = "packaging/screenshots"
GITHUB = "https://github.com/"


def raw_prefix(meta):
    """Where the forge serves the repository's files at the newest release's tag."""
    repository = meta.findtext("url[@type='vcs-browser']") or ""
    version = meta.find("releases/release").get("version")
    if not repository.startswith(GITHUB):
        return None
    return f"https://raw.githubusercontent.com/{repository.removeprefix(GITHUB).strip('/')}/v{version}/"


def check_screenshots(meta, source):
    failures, shown = [], set()
    prefix = raw_prefix(meta)
    if prefix is None:
        return ["the metainfo's vcs-browser address is not a repository on the forge"]
    images = meta.findall("screenshots/screenshot/image")
    if not images:
        failures.append("no screenshot")
    for image in images:
        url = image.text.strip()
        if not url.startswith(prefix):
            failures.append(f"{url} is not a file of the repository at the release's tag ({prefix})")
            continue
        path = source / url.removeprefix(prefix)
        shown.add(path)
        if not path.is_file():
            failures.append(f"{url}: {path.relative_to(source)} is not in the repository")
            continue
        size = Image.open(path).size
        if size != (int(image.get("width")), int(image.get("height"))):
            failures.append(f"{url}: the picture is {size[0]} x {size[1]}, the metainfo says "
                            f"{image.get('width')} x {image.get('height')}")
    failures += [f"{p.relative_to(source)} is kept but not shown" for p in sorted((source / SCREENSHOTS).glob("*"))
                 if p not in shown]
    return failures


def main(metainfo, source, old_id):
    meta = ET.parse(metainfo).getroot()
    failures = []
    if meta.findtext("project_license") != LICENSE:
        failures.append(f"project_license is {meta.findtext('project_license')!r}, not {LICENSE!r}")
    for relation, controls in CONTROLS.items():
        named = {c.text for c in meta.findall(f"{relation}/control")}
        failures += [f"the metainfo does not say it {relation} control {c}" for c in sorted(controls - named)]
    if old_id not in {i.text for i in meta.findall("replaces/id")}:
        failures.append(f"{old_id}, the first package's id, is not named as replaced: "
                        "software centres would not carry it over")
    failures += check_screenshots(meta, pathlib.Path(source))
    for failure in failures:
        print("FAIL", failure)
    print(f"listing checked: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
