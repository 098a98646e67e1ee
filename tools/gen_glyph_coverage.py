#!/usr/bin/python3
"""Write tests/browser/glyph-coverage.json: the characters each typeface the
page can count on draws, read from the font files themselves.

- the bundled faces, per family: the woff2 files cmake/WebFonts.cmake embeds
  (from the npm packages in node_modules/, so `npm ci` must have run) and the
  game's own symbol face web/assets/vexa-symbols.ttf;
- "Debian 12": the union of fonts-dejavu-core's faces, the only fonts a stock
  Debian 12 has, which fontconfig falls back to for any family.

Run with Debian's python3, python3-fonttools and python3-brotli (for woff2)
after `apt-get install fonts-dejavu-core`: /usr/bin/python3 tools/gen_glyph_coverage.py
"""

import json
import re
from pathlib import Path

from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "tests" / "browser" / "glyph-coverage.json"
WEB_FONTS = ROOT / "cmake" / "WebFonts.cmake"
SYMBOLS = ROOT / "web" / "assets" / "vexa-symbols.ttf"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
DEJAVU_FACES = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"]
# The family names as the style sheet writes them, by npm package name.
FAMILY_NAMES = {"barlow-condensed": "Barlow Condensed", "inter": "Inter"}


def bundled_files():
    """(family name, font file) for every face the build embeds."""
    text = WEB_FONTS.read_text()
    families = re.search(r"set\(VEXA_FONT_FAMILIES ([^)]*)\)", text).group(1).split()
    for family in families:
        faces = re.search(rf"set\({re.escape(family)}_faces ([^)]*)\)", text).group(1).split()
        for face in faces:
            yield FAMILY_NAMES[family], ROOT / "node_modules" / "@fontsource" / family / "files" / f"{family}-latin-{face}.woff2"
    yield "Vexa Symbols", SYMBOLS


def code_points(path):
    return set(TTFont(path).getBestCmap())


def ranges(points):
    """Sorted, merged [first, last] pairs."""
    result = []
    for point in sorted(points):
        if result and point == result[-1][1] + 1:
            result[-1][1] = point
        else:
            result.append([point, point])
    return result


def main():
    families = {}
    for family, path in bundled_files():
        families.setdefault(family, set()).update(code_points(path))
    debian = set()
    for face in DEJAVU_FACES:
        debian |= code_points(DEJAVU / face)
    table = {
        "generated": "by tools/gen_glyph_coverage.py from the font files; do not edit",
        "bundled": {family: ranges(points) for family, points in sorted(families.items())},
        "debian12": ranges(debian),
    }
    OUT.write_text(json.dumps(table, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
