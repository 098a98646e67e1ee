"""The PNG icons are faithful renders of icon.svg at their nominal sizes.

usage: check_icons.py <icons folder holding <size>/vexa-zuzorev.png> <size>...
"""
import sys

from PIL import Image

BOLT_LOW = (0x57, 0x4F, 0x91)   # per-channel bounds of the bolt's gradient stops
BOLT_HIGH = (0xFF, 0xF2, 0xE7)

# (x, y) in the icon's 512-unit view box, what must be there, why it can go wrong
SAMPLES = [
    ((6, 6), "clear", "the rounded corner must stay transparent, not a filled square"),
    ((40, 256), (0x0B, 0x10, 0x28), "the tile's background colour"),
    ((470, 470), (0x0B, 0x10, 0x28), "background near the far corner: the render is not cropped"),
    ((323, 142), (0xFF, 0xFF, 0xFF), "the white spark"),
    ((200, 200), "bolt", "the bolt's upper half, gradient-filled"),
    ((255, 330), "bolt", "the bolt's lower half, gradient-filled"),
]
TOLERANCE = 24


def check(image, size):
    failures = []
    if image.size != (size, size):
        return [f"{size}: size is {image.size}"]
    for (x, y), want, why in SAMPLES:
        r, g, b, a = image.getpixel((int(x * size / 512), int(y * size / 512)))
        if want == "clear":
            ok = a == 0
        elif want == "bolt":
            ok = a == 255 and all(lo - TOLERANCE <= c <= hi + TOLERANCE
                                  for c, lo, hi in zip((r, g, b), BOLT_LOW, BOLT_HIGH)) \
                and max(r, g, b) > 0x90
        else:
            ok = a == 255 and all(abs(c - w) <= TOLERANCE for c, w in zip((r, g, b), want))
        if not ok:
            failures.append(f"{size}px at ({x},{y}) is {(r, g, b, a)}: {why}")
    upper, lower = (image.getpixel((int(x * size / 512), int(y * size / 512)))
                    for (x, y), want, _ in SAMPLES if want == "bolt")
    if not (lower[0] > upper[0] and lower[1] < upper[1]):
        failures.append(f"{size}px: the bolt must run from cyan (top left) to pink (bottom right), "
                        f"got {upper} above {lower}")
    return failures


def main(folder, sizes):
    failures = []
    for size in map(int, sizes):
        image = Image.open(f"{folder}/{size}/vexa-zuzorev.png").convert("RGBA")
        failures += check(image, size)
    for line in failures:
        print("FAIL", line)
    print(f"{len(sizes)} icon renders checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
