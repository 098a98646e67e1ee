#!/usr/bin/python3
"""Draw the game's two pictures into web/assets/.

  hero.png         1672 x 941 RGB: the home screen's neon-horizon backdrop
  vexa-raptor.png  1402 x 1122 RGBA: the runner sprite, pixel art on a
                   transparent background

Run with Debian's python3 and python3-pil: /usr/bin/python3 tools/make_art.py
Every random choice comes from a fixed seed, so a rerun writes the same bytes.
"""

import math
import random
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter

ASSETS = Path(__file__).resolve().parent.parent / "web" / "assets"

# --- palette (the page's accents) -------------------------------------------
PINK = (255, 79, 145)
VIOLET = (124, 60, 255)
LILAC = (180, 147, 255)

# --- runner sprite -------------------------------------------------------------
SPRITE_SIZE = (1402, 1122)
CELL = 13                      # image pixels per art pixel
GRID = (92, 54)                # art pixels drawn
GRID_ORIGIN = (77, 180)        # where the art grid's top-left lands

BODY = (11, 16, 38)
BODY_LIGHT = (22, 30, 64)
BODY_FAR = (6, 9, 24)
LINE = (63, 222, 240)
LINE_BRIGHT = (170, 250, 255)
LINE_FAR = (28, 110, 140)
SPINE = VIOLET
SPINE_LIGHT = LILAC
TOOTH = (232, 246, 255)
EYE_WHITE = (255, 255, 255)

# Shapes on the art grid, x to the right and y downwards; the creature faces right.
TAIL = [(1, 11), (10, 11), (22, 10), (31, 10), (33, 18), (30, 23), (20, 18), (10, 15), (1, 13)]
TORSO = (27, 9, 58, 28)        # ellipse box
NECK = [(50, 11), (56, 7), (62, 3), (68, 4), (69, 10), (64, 15), (60, 22), (54, 26)]
SKULL = [(63, 4), (66, 1), (71, 0), (76, 1), (80, 2), (86, 3), (89, 5), (89, 8), (80, 9), (72, 10), (66, 11)]
JAW = [(67, 11), (74, 11), (82, 11), (86, 12), (85, 13), (78, 14), (71, 15), (66, 14)]
ARM = [(55, 18), (58, 18), (61, 22), (64, 23), (66, 25), (64, 26), (60, 25), (56, 22)]
# Legs as joint chains (hip, knee, ankle, ball, toe tip) with the bone widths at
# each joint: a heavy thigh tapering to a thin foot.
NEAR_LEG = [(44, 21), (54, 30), (50, 40), (59, 48), (66, 49)]
FAR_LEG = [(37, 21), (41, 32), (30, 40), (25, 49), (19, 51)]
LEG_WIDTHS = [10, 5, 4, 3, 2]
# Back spines: (x on the back line, height); they lean back like fins.
SPINES = [(62, 4), (57, 5), (52, 6), (47, 6), (42, 5), (37, 5), (32, 4), (27, 3), (21, 3), (15, 2), (9, 2)]
CREST = [(68, 2), (72, 3), (76, 2)]
# Glowing lines: a lateral line from cheek to tail tip, back stripes, thigh marks.
LATERAL = [(66, 8), (62, 12), (57, 17), (50, 20), (40, 20), (32, 17), (20, 14), (4, 12)]
STRIPES = [((46, 11), (44, 16)), ((40, 10), (38, 15)), ((34, 11), (33, 14)),
           ((50, 27), (53, 30)), ((47, 29), (49, 33))]
EYE = (77, 3)
TEETH = [(75, 9), (79, 9), (83, 9), (87, 9), (77, 11), (81, 11), (84, 12)]
SICKLE = [(57, 47), (56, 45), (57, 44)]


def shift(mask, dx, dy):
    """The mask moved by (dx, dy); cells pushed off the edge are lost, none wrap."""
    out = Image.new(mask.mode, mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def bone(draw, a, b, wa, wb):
    """A limb segment from a to b, wa cells thick at a and wb at b."""
    ang = math.atan2(b[1] - a[1], b[0] - a[0])
    nx, ny = -math.sin(ang), math.cos(ang)
    pts = [(a[0] + nx * wa / 2, a[1] + ny * wa / 2), (b[0] + nx * wb / 2, b[1] + ny * wb / 2),
           (b[0] - nx * wb / 2, b[1] - ny * wb / 2), (a[0] - nx * wa / 2, a[1] - ny * wa / 2)]
    draw.polygon([(round(x), round(y)) for x, y in pts], fill=1)
    r = (wb - 1) / 2
    draw.ellipse([b[0] - r, b[1] - r, b[0] + r, b[1] + r], fill=1)


def leg_mask(chain, size):
    mask = Image.new("1", size, 0)
    d = ImageDraw.Draw(mask)
    for i, (a, b) in enumerate(zip(chain, chain[1:])):
        bone(d, a, b, LEG_WIDTHS[i], LEG_WIDTHS[i + 1])
    return mask


def body_mask(size):
    """Tail, torso, neck, head, arm and the near leg: the near side in one piece."""
    mask = Image.new("1", size, 0)
    d = ImageDraw.Draw(mask)
    d.polygon(TAIL, fill=1)
    d.ellipse(TORSO, fill=1)
    d.polygon(NECK, fill=1)
    d.polygon(SKULL, fill=1)
    d.polygon(JAW, fill=1)
    d.polygon(ARM, fill=1)
    return ImageChops.logical_or(mask, leg_mask(NEAR_LEG, size))


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.logical_or(out, m)
    return out


def minus(a, b):
    return ImageChops.logical_and(a, ImageChops.invert(b))


def rim(mask):
    """Cells just outside the mask that touch it side-on: the outline ring."""
    return minus(union(*(shift(mask, dx, dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))), mask)


def top_edge(mask):
    """Cells of the mask with nothing above them: where the light catches."""
    return minus(mask, shift(mask, 0, 1))


def paint(img, mask, colour):
    img.paste(colour + (255,), (0, 0), mask.convert("L"))


def spine_mask(body):
    """Violet fins along the back and the head crest, each leaning tailwards."""
    px = body.load()
    mask = Image.new("1", body.size, 0)
    d = ImageDraw.Draw(mask)
    for x, h in SPINES + CREST:
        top = next(y for y in range(body.size[1]) if px[x, y])
        d.polygon([(x - 2, top), (x + 1, top), (x - 2 - h // 2, top - h)], fill=1)
    return minus(mask, body)


def raptor_grid():
    """The creature on the art grid, one opaque or fully clear value per art pixel."""
    size = GRID
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    far = leg_mask(FAR_LEG, size)
    body = body_mask(size)
    spines = spine_mask(body)
    d = ImageDraw.Draw(img)

    # Far leg first and dimmer, so the near side reads in front of it.
    paint(img, rim(far), LINE_FAR)
    paint(img, far, BODY_FAR)

    # Outline lit from above: bright on top, plain on the sides, dim underneath.
    ring = rim(union(body, spines))
    paint(img, ring, LINE)
    paint(img, ImageChops.logical_and(ring, shift(body, 0, 1)), LINE_FAR)
    paint(img, ImageChops.logical_and(ring, shift(union(body, spines), 0, -1)), LINE_BRIGHT)

    paint(img, body, BODY)
    back = ImageChops.logical_and(body, union(shift(top_edge(body), 0, 1), shift(top_edge(body), 0, 2)))
    paint(img, back, BODY_LIGHT)
    d.line(LATERAL, fill=LINE + (255,), width=1)
    for a, b in STRIPES:
        d.line([a, b], fill=LINE + (255,), width=1)
    d.line(SICKLE, fill=LINE_BRIGHT + (255,), width=1)
    for t in TEETH:
        d.point(t, fill=TOOTH + (255,))
    d.rectangle([EYE[0] - 1, EYE[1], EYE[0] + 1, EYE[1] + 1], fill=LINE_BRIGHT + (255,))
    d.point(EYE, fill=EYE_WHITE + (255,))

    paint(img, spines, SPINE)
    paint(img, top_edge(spines), SPINE_LIGHT)
    return img


def make_raptor():
    """The sprite image and the art grid it was scaled up from (hard edges, no blending)."""
    art = raptor_grid()
    big = art.resize((art.width * CELL, art.height * CELL), Image.NEAREST)
    out = Image.new("RGBA", SPRITE_SIZE, (0, 0, 0, 0))
    out.paste(big, GRID_ORIGIN)
    return out, art


# --- hero backdrop --------------------------------------------------------------
HERO_SIZE = (1672, 941)
HORIZON = 600                  # y of the horizon line
VANISH_X = 1130                # the sun and the grid's vanishing point sit centre-right
SUN_R = 180
PLANET = (1450, 170, 58)       # centre x, centre y, radius

SKY = [(0.0, (4, 5, 20)), (0.40, (16, 12, 50)), (0.72, (46, 18, 88)),
       (0.90, (110, 30, 118)), (1.0, (200, 60, 130))]
FLOOR = [(0.0, (40, 10, 60)), (0.08, (16, 8, 38)), (1.0, (5, 5, 16))]
# Mesa ranges back to front: colour, rim light, base height, height swing, seed.
RANGES = [((64, 26, 100), (255, 120, 190), 70, 60, 11),
          ((34, 16, 66), (120, 230, 255), 40, 120, 23),
          ((14, 9, 32), (255, 79, 145), 10, 190, 37)]


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def ramp(stops, t):
    """Colour at t in [0, 1] along a list of (offset, colour) stops."""
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return lerp(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


def add(base, layer, blur=0, gain=1.0):
    """Light a layer onto the base additively, optionally as a blurred glow."""
    if blur:
        layer = layer.filter(ImageFilter.GaussianBlur(blur))
    if gain != 1.0:
        layer = layer.point(lambda v: min(255, round(v * gain)))
    return ImageChops.add(base, layer)


def backdrop():
    """Sky and floor gradients meeting at the horizon."""
    w, h = HERO_SIZE
    img = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(img)
    for y in range(HORIZON):
        d.line([(0, y), (w, y)], fill=ramp(SKY, y / HORIZON))
    for y in range(HORIZON, h):
        d.line([(0, y), (w, y)], fill=ramp(FLOOR, (y - HORIZON) / (h - HORIZON)))
    return img


def nebula(rng):
    """Faint violet and teal clouds: big soft blobs, heavily blurred."""
    layer = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(layer)
    for _ in range(26):
        x = rng.uniform(500, 1700)
        y = rng.uniform(40, 420)
        rx, ry = rng.uniform(90, 260), rng.uniform(30, 90)
        c = rng.choice([(38, 14, 70), (14, 34, 64), (52, 12, 56)])
        d.ellipse([x - rx, y - ry, x + rx, y + ry], fill=c)
    return layer.filter(ImageFilter.GaussianBlur(70))


def stars(rng):
    """Stars thinning out towards the horizon; a few bright ones get a cross glint."""
    layer = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(layer)
    bright = []
    for _ in range(700):
        x = rng.uniform(0, HERO_SIZE[0])
        y = HORIZON * rng.random() ** 1.5 - 30
        fade = max(0.0, 1 - y / (HORIZON - 60))
        v = rng.uniform(0.35, 1.0) * fade
        tint = rng.choice([(255, 255, 255), (200, 240, 255), (255, 210, 240)])
        c = tuple(round(k * v) for k in tint)
        if rng.random() < 0.06:
            d.rectangle([x - 1, y - 1, x, y], fill=c)
            bright.append((x, y, c))
        else:
            d.point((x, y), fill=c)
    glow = Image.new("RGB", HERO_SIZE)
    g = ImageDraw.Draw(glow)
    for x, y, c in bright:
        g.line([(x - 7, y), (x + 7, y)], fill=c)
        g.line([(x, y - 7), (x, y + 7)], fill=c)
    return add(layer, glow, blur=1.2, gain=1.4)


def sun():
    """The striped synthwave sun, sinking behind the mesas at the vanishing point."""
    layer = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(layer)
    cx, cy, r = VANISH_X, HORIZON - 40, SUN_R
    for y in range(cy - r, cy + r + 1):
        t = (y - (cy - r)) / (2 * r)
        # Gaps widen towards the bottom, the classic sliced look.
        if t > 0.3:
            band = (t - 0.3) / 0.7
            if ((y - cy) % 22) < 2 + 10 * band:
                continue
        half = math.sqrt(max(0, r * r - (y - cy) ** 2))
        c = ramp([(0, (255, 236, 140)), (0.45, (255, 150, 110)), (0.75, (255, 70, 140)), (1, (200, 30, 160))], t)
        d.line([(cx - half, y), (cx + half, y)], fill=c)
    return layer


def planet():
    """A small ringed planet, lit from below-left by the sun."""
    size = 400
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    c, r = size // 2, PLANET[2]
    ring = [c - 2.4 * r, c - 0.55 * r, c + 2.4 * r, c + 0.55 * r]
    d.arc(ring, 180, 360, fill=(170, 150, 255, 255), width=5)
    d.arc([ring[0] + 12, ring[1] + 4, ring[2] - 12, ring[3] - 4], 180, 360, fill=(90, 220, 240, 200), width=2)
    for i in range(r, 0, -1):
        t = i / r
        col = lerp((150, 90, 230), (40, 20, 80), t)
        off = (1 - t) * r * 0.35
        d.ellipse([c - i - off, c - i + off, c + i - off, c + i + off], fill=col + (255,))
    d.pieslice([c - r, c - r, c + r, c + r], 200, 380, fill=(22, 12, 52, 255))
    d.arc([c - r, c - r, c + r, c + r], 30, 200, fill=(120, 240, 255, 255), width=3)
    d.arc(ring, 0, 180, fill=(170, 150, 255, 255), width=5)
    d.arc([ring[0] + 12, ring[1] + 4, ring[2] - 12, ring[3] - 4], 0, 180, fill=(90, 220, 240, 200), width=2)
    return layer.rotate(-16, resample=Image.BICUBIC)


def skyline(rng, base, swing):
    """A mesa ridge: flat tops, steep cliffs, low near the sun so it shows."""
    w = HERO_SIZE[0]
    pts, x = [(-20, HORIZON + 4)], -20
    level = base
    while x < w + 40:
        near_sun = abs(x - VANISH_X) / 500
        cap = base + swing * min(1.0, near_sun ** 1.5)
        previous, level = level, rng.uniform(0.2, 1.0) * cap
        run = rng.uniform(40, 190)
        cliff = rng.uniform(6, 18)
        talus = rng.uniform(20, 60)
        y = HORIZON - level
        # Between two tops: a sloped scree foot below the steep cliff face.
        low = HORIZON - min(previous, level) * rng.uniform(0.45, 0.7)
        if level > previous:
            pts += [(x + talus, low), (x + talus + cliff, y)]
        else:
            pts += [(x + cliff, low), (x + cliff + talus, low + 6), (x + talus + cliff, y)]
        x += talus + cliff
        steps = max(3, int(run // 14))  # weathering along the top
        for k in range(1, steps):
            pts.append((x + run * k / steps, y + rng.uniform(-2.5, 2.5)))
        pts.append((x + run, y))
        x += run
    pts.append((w + 60, HORIZON + 4))
    return pts


def mesas(img):
    """Three mesa ranges, hazier further back, each with a glowing rim along its top."""
    w, h = HERO_SIZE
    for colour, rim_colour, base, swing, seed in RANGES:
        r = random.Random(seed)
        pts = skyline(r, base, swing)
        mask = Image.new("L", HERO_SIZE, 0)
        ImageDraw.Draw(mask).polygon(pts, fill=255)
        # Rock strata: a few slightly lighter bands through the face.
        face = Image.new("RGB", HERO_SIZE, colour)
        fd = ImageDraw.Draw(face)
        for y in range(HORIZON - 300, HORIZON, r.randint(14, 22)):
            fd.line([(0, y), (w, y)], fill=lerp(colour, (90, 50, 140), 0.18), width=1)
        # Haze: the bottom of each range fades into the horizon glow.
        for y in range(HORIZON - 60, HORIZON + 5):
            t = (y - (HORIZON - 60)) / 65
            fd.line([(0, y), (w, y)], fill=lerp(colour, (120, 40, 120), t * 0.6))
        img.paste(face, (0, 0), mask)
        edge = Image.new("RGB", HERO_SIZE)
        ImageDraw.Draw(edge).line(pts[1:-1], fill=rim_colour, width=2)
        edge = ImageChops.multiply(edge, Image.merge("RGB", [mask.filter(ImageFilter.MaxFilter(5))] * 3))
        img = add(img, edge, gain=0.55)
        img = add(img, edge, blur=6, gain=0.7)
    return img


def grid_floor():
    """Perspective neon grid, fading out towards the horizon."""
    w, h = HERO_SIZE
    layer = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(layer)
    y, step = HORIZON + 8, 5.0
    while y < h:
        d.line([(0, y), (w, y)], fill=PINK, width=2)
        y += step
        step *= 1.32
    for i in range(-40, 41):
        bottom_x = VANISH_X + i * 120
        d.line([(VANISH_X + i * 3, HORIZON + 2), (bottom_x, h)], fill=(200, 80, 255), width=2)
    fade = Image.new("L", HERO_SIZE, 0)
    fdraw = ImageDraw.Draw(fade)
    for y in range(HORIZON, h):
        t = (y - HORIZON) / (h - HORIZON)
        fdraw.line([(0, y), (w, y)], fill=round(255 * min(1.0, t * 1.8) ** 0.8))
    return ImageChops.multiply(layer, Image.merge("RGB", [fade] * 3))


def reflection():
    """The sun's glow smeared across the floor under it."""
    layer = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(layer)
    for k, y in enumerate(range(HORIZON + 6, HORIZON + 200, 9)):
        half = SUN_R * (0.9 - k * 0.035)
        v = max(0.0, 1 - k / 22)
        d.line([(VANISH_X - half, y), (VANISH_X + half, y)], fill=lerp((0, 0, 0), (255, 90, 160), v), width=3)
    return layer.filter(ImageFilter.GaussianBlur(5))


def horizon_glow():
    """A pink and cyan line along the horizon and a wide haze around the sun."""
    layer = Image.new("RGB", HERO_SIZE)
    d = ImageDraw.Draw(layer)
    d.line([(0, HORIZON), (HERO_SIZE[0], HORIZON)], fill=(255, 110, 200), width=3)
    d.line([(0, HORIZON + 3), (HERO_SIZE[0], HORIZON + 3)], fill=(80, 230, 255), width=2)
    band = Image.new("RGB", HERO_SIZE)
    ImageDraw.Draw(band).ellipse([VANISH_X - 700, HORIZON - 70, VANISH_X + 700, HORIZON + 50], fill=(150, 40, 120))
    return add(add(layer, layer, blur=4), band, blur=50)


def runner(img, art):
    """The sprite at one image pixel per art pixel, running across the sun's reflection."""
    x, y = VANISH_X - 150, HORIZON + 75 - art.height
    img.paste(art, (x, y), art)
    return img


def make_hero(art):
    """The backdrop, painted back to front; the art grid is the little runner in it."""
    rng = random.Random(2024)
    img = backdrop()
    img = add(img, nebula(rng))
    img = add(img, stars(rng))
    p = planet()
    img.paste(p, (PLANET[0] - p.width // 2, PLANET[1] - p.height // 2), p)
    s = sun()
    img = add(img, s, blur=60, gain=0.8)
    img = add(img, s, blur=14, gain=0.5)
    img.paste(s, (0, 0), s.convert("L").point(lambda v: 255 if v else 0))
    img = add(img, horizon_glow())
    img = mesas(img)
    img = add(img, reflection(), gain=0.6)
    g = grid_floor()
    img = add(img, g, blur=5, gain=0.9)
    img = add(img, g, gain=0.8)
    return runner(img, art)


def main():
    ASSETS.mkdir(parents=True, exist_ok=True)
    raptor, art = make_raptor()
    raptor.save(ASSETS / "vexa-raptor.png", optimize=True)
    make_hero(art).save(ASSETS / "hero.png", optimize=True)


if __name__ == "__main__":
    main()
