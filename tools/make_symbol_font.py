#!/usr/bin/python3
"""Draw the game's symbol face into web/assets/vexa-symbols.ttf.

It holds the one character of the page that no bundled face and no font of a
stock Debian 12 (fonts-dejavu-core) draws: U+1F525, the daily streak's flame,
in two colour layers (COLR/CPAL) over a plain outline for engines without
colour fonts. The style sheet names it after the systems' emoji faces, so a
machine that has one keeps its own flame.

Run with Debian's python3 and python3-fonttools: /usr/bin/python3 tools/make_symbol_font.py
The output is the same bytes on every run (fixed timestamps).
"""

from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

OUT = Path(__file__).resolve().parent.parent / "web" / "assets" / "vexa-symbols.ttf"
FAMILY = "Vexa Symbols"
UNITS_PER_EM = 1000
ASCENT, DESCENT = 880, -120
ADVANCE = 1000
FLAME = 0x1F525
# 2026-01-01, in seconds since 1904 as the head table counts.
TIMESTAMP = 3850070400
# Outer flame, inner flame (red-orange, gold), as red, green, blue, alpha.
PALETTE = [(1.0, 0.36, 0.12, 1.0), (1.0, 0.80, 0.25, 1.0)]

# Each contour: a start point, then segments (off-curve control, on-curve end);
# clockwise, as TrueType wants outer contours.
OUTER = [(560, 900), [((700, 700), (790, 520)), ((870, 330), (740, 150)), ((640, 20), (500, 20)),
                      ((330, 20), (240, 150)), ((140, 320), (250, 540)), ((300, 640), (330, 740)),
                      ((400, 600), (450, 640)), ((560, 740), (560, 900))]]
INNER = [(520, 520), [((620, 390), (650, 280)), ((680, 100), (500, 90)), ((330, 100), (340, 270)),
                      ((360, 400), (520, 520))]]


def draw(*contours):
    pen = TTGlyphPen(None)
    for start, segments in contours:
        pen.moveTo(start)
        for control, end in segments:
            pen.qCurveTo(control, end)
        pen.closePath()
    return pen.glyph()


def main():
    order = [".notdef", "flame", "flame.outer", "flame.inner"]
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "flame": draw(OUTER), "flame.outer": draw(OUTER),
              "flame.inner": draw(INNER)}
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({FLAME: "flame"})
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({name: (ADVANCE, getattr(glyf[name], "xMin", 0)) for name in order})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.setupCOLR({"flame": [("flame.outer", 0), ("flame.inner", 1)]})
    fb.setupCPAL([PALETTE])
    fb.font["head"].created = fb.font["head"].modified = TIMESTAMP
    fb.font.recalcTimestamp = False
    fb.save(OUT)


if __name__ == "__main__":
    main()
