"""End to end: the game as a player gets it from the Debian package.

Installs the package into a scratch root, launches it the way the desktop entry
says, on a private X display with a scratch home, and checks that its window
comes up titled, classed and iconed as installed, paints the home screen, takes
keyboard input without a click, closes with exit code 0 on a close request,
keeps its data in the player's own data folder and, when that storage file is
garbled, starts again with the profile of the last clean exit.

usage: installed_game.py <folder with the .deb> [<folder for the home screenshot>]
"""
import configparser
import json
import os
import pathlib
import shutil
import sqlite3
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat
from Xlib import X

import deb

# The desktop harness the end-to-end tests share: private Xvfb, session bus, scratch home.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../testbed"))
import harness  # noqa: E402

APP = "vexa-zuzorev"
TITLE = "Vexa Zuzorev"
SIZE = (1280, 720)
HEADER = (0, 0, 1280, 60)        # the page header: dark theme background
HEADLINE = (100, 170, 700, 290)  # the home screen's big white "OUTRUN"
MAIN = (0, 80, 1280, 720)        # below the header: the shown screen
RING = 0.002                     # share of the header a focus ring changes, at least
TILE = 0.001                     # share of the screen a map tile's selection changes, at least
START_TIMEOUT = 60
MAP_TABS = 12
PROFILE_KEY = "vexaSave"


def desktop_entry(root):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(root / f"usr/share/applications/{APP}.desktop")
    return entry["Desktop Entry"]


def prop(x, window, name):
    value = window.get_full_property(x.intern_atom(name), X.AnyPropertyType)
    return None if value is None else value.value


def wm_class(x, window):
    """(instance, class) of the window's WM_CLASS."""
    raw = prop(x, window, "WM_CLASS") or b""
    return tuple((raw.decode() if isinstance(raw, bytes) else raw).split("\0")[:2])


def net_wm_icons(x, window):
    """{(width, height): RGBA image} from the window's _NET_WM_ICON (ARGB cardinals)."""
    data = list(prop(x, window, "_NET_WM_ICON") or [])
    icons = {}
    while len(data) >= 2:
        w, h = data[0], data[1]
        argb = data[2:2 + w * h]
        rgba = bytes(c for p in argb for c in ((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255))
        icons[(w, h)] = Image.frombytes("RGBA", (w, h), rgba)
        data = data[2 + w * h:]
    return icons


def icon_difference(icon, png):
    """Mean per-channel difference between the window's icon and the installed render."""
    return sum(ImageStat.Stat(ImageChops.difference(icon, Image.open(png).convert("RGBA"))).mean) / 4


def screenshot(display, window):
    width, height, data = display.capture(window)
    if not data:
        return Image.new("RGB", (width, height))
    return Image.frombytes("RGB", (width, height), bytes(data), "raw", "BGRX")


def changed_fraction(a, b, box):
    """Share of pixels inside box that differ clearly between two screenshots."""
    channels = ImageChops.difference(a.crop(box), b.crop(box)).split()
    marked = ImageChops.lighter(ImageChops.lighter(channels[0], channels[1]), channels[2])
    return marked.point(lambda v: 255 if v > 24 else 0).histogram()[255] / ((box[2] - box[0]) * (box[3] - box[1]))


def settled_screenshot(display, window, timeout, still=1.0):
    """The newest screenshot once the window shows content (not a blank surface)
    and no pixel has changed for `still` seconds, or when timeout passes first."""
    whole = (0, 0, *SIZE)
    last, since = screenshot(display, window), time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        time.sleep(0.25)
        shot = screenshot(display, window)
        if shot.getcolors(256) is not None or changed_fraction(shot, last, whole) > 0:
            since = time.monotonic()
        last = shot
        if time.monotonic() - since >= still:
            break
    return last


def changed_screenshot(display, window, before, box, least, timeout):
    """A settled screenshot once more than `least` of the pixels in box differ
    from `before`, or the newest one when timeout passes first. A key's effect
    can take longer than settling's quiet second to show on a busy machine."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if changed_fraction(before, screenshot(display, window), box) > least:
            break
        time.sleep(0.1)
    return settled_screenshot(display, window, max(deadline - time.monotonic(), 1.5))


def white_share(image, box):
    pixels = list(image.crop(box).getdata())
    return sum(1 for p in pixels if min(p) > 220) / len(pixels)


def stored_profile(db):
    """The save profile in one of WebKit's local-storage databases, None if absent.
    SQLite replays the write-ahead log on open, so a write still in it counts."""
    with sqlite3.connect(db) as connection:
        row = connection.execute("SELECT value FROM ItemTable WHERE key = ?", (PROFILE_KEY,)).fetchone()
    return None if row is None else json.loads(bytes(row[0]).decode("utf-16-le"))


def damaged_storage_comes_back(checks, data, launch, display):
    """After a clean exit with the chosen map stored: the exit kept a copy, and a
    storage file garbled before the next start is replaced by that copy."""
    copies = data / "save-copies"
    kept = sorted(p.name for p in copies.glob("localstorage-*.sqlite3"))
    checks.expect(len(kept) == 1, f"the clean exit kept one copy of the storage in {copies.name}/ (found {kept})")
    stores = [p for p in data.rglob("localstorage.sqlite3") if (stored_profile(p) or {}).get("map") == 1]
    if not checks.expect(len(stores) == 1, "the storage file holding the profile is found"):
        return
    store = stores[0]
    store.write_bytes(bytes(b ^ 0x5A for b in store.read_bytes()))
    app = launch()
    try:
        window = display.window(TITLE, timeout=START_TIMEOUT)
        settled_screenshot(display, window, 30)
        display.send_close(window)
        code = app.wait(15)[0]
    finally:
        app.kill()
    checks.expect(code == 0, f"the start after the damage ends with exit code 0 (got {code})")
    checks.expect((stored_profile(store) or {}).get("map") == 1,
                  "a storage file garbled at start gives back the profile of the last clean exit")
    checks.expect(any(copies.glob("damaged-*-localstorage.sqlite3")), "the damaged file is kept aside")


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        print("ok  " if ok else "FAIL", what)
        if not ok:
            self.failures.append(what)
        return ok


def run(root, shots, system=None):
    """Failures of the game installed under root, started as its desktop entry says.

    With system (a Scratch whose folders root also has at the same paths), root is a
    whole system of its own and the game runs in it through chroot, on its libraries."""
    checks = Checks()
    entry = desktop_entry(root)
    command = entry["Exec"].split()
    if system is None:
        # The installed icons and program come first, as for a package installed in /usr.
        extra = {"XDG_DATA_DIRS": f"{root / 'usr/share'}:/usr/share", "PATH": f"{root / 'usr/games'}:/usr/bin:/bin"}
    else:
        extra = {"PATH": "/usr/bin:/bin"}
    # The entry names the program by its full path, which lies under root here.
    installed = root / "usr/games" / APP
    resolved = str(root / command[0].lstrip("/")) if command[0].startswith("/") else None
    checks.expect(resolved == str(installed) and installed.is_file(),
                  f"Exec={command[0]} is the installed program, {installed}")
    if len(command) > 1 or resolved is None:
        checks.expect(False, f"Exec={entry['Exec']} starts the game without arguments")
        return checks.failures

    display, scratch = harness.Xvfb(), system or harness.Scratch()
    inside = None if system is None else [shutil.which("chroot"), str(root), command[0]]
    app = harness.App(resolved, display, scratch, extra, inside)
    try:
        x = display.x
        try:
            window = display.window(TITLE, timeout=START_TIMEOUT)
        except AssertionError as missing:
            checks.expect(False, f"{missing}: {app.wait(1)[2][-3000:] if app.proc.poll() is not None else 'still running'}")
            return checks.failures
        checks.expect(display.size(window) == SIZE, f"window is {SIZE}")
        got_class = wm_class(x, window)
        checks.expect(entry["StartupWMClass"] in got_class,
                      f"WM_CLASS {got_class} matches StartupWMClass={entry['StartupWMClass']}")
        icons = net_wm_icons(x, window)
        png = root / f"usr/share/icons/hicolor/48x48/apps/{entry['Icon']}.png"
        checks.expect((48, 48) in icons and icon_difference(icons[(48, 48)], png) < 8,
                      f"the window shows the installed 48 px icon (sizes offered: {sorted(icons)})")

        home_shot = settled_screenshot(display, window, 30)
        if shots:
            home_shot.save(shots / "home.png")
        checks.expect(ImageStat.Stat(home_shot.crop(HEADER).convert("L")).mean[0] < 45,
                      "the page's dark header is painted")
        checks.expect(white_share(home_shot, HEADLINE) > 0.2, "the home screen's headline is painted")
        noise = changed_fraction(home_shot, settled_screenshot(display, window, 3), MAIN)

        # No click anywhere. Tab puts the focus ring on the brand, a second Tab on
        # PLAY; Enter opens the PLAY screen.
        display.key("Tab")
        focused = changed_screenshot(display, window, home_shot, HEADER, RING, 10)
        ring = changed_fraction(home_shot, focused, HEADER)
        checks.expect(ring > RING, f"Tab reaches the page: a focus ring appears in the header ({ring:.2%} changed)")
        for key in ("Tab", "Return"):
            display.key(key)
        switched = max(0.2, 4 * noise)
        after = changed_screenshot(display, window, home_shot, MAIN, switched, 10)
        change = changed_fraction(home_shot, after, MAIN)
        checks.expect(change > switched,
                      f"Enter on PLAY changes the screen ({change:.0%} changed, idle noise {noise:.1%})")
        checks.expect(white_share(after, HEADLINE) < 0.2, "the home headline is gone after the switch")
        if shots:
            after.save(shots / "after-enter.png")
        # On to the second map tile past the other header entries, the settings
        # button, the three mode buttons and the dash's RACE A CODE: choosing it
        # writes the profile.
        for _ in range(MAP_TABS):
            display.key("Tab")
        on_tile = settled_screenshot(display, window, 5)
        display.key("Return")
        picked = changed_screenshot(display, window, on_tile, MAIN, TILE, 10)
        checks.expect(changed_fraction(on_tile, picked, MAIN) > TILE, "Enter on the second map tile selects it")

        session = harness.descendants(app.proc.pid)
        display.send_close(window)
        code, _out, err = app.wait(15)
        checks.expect(code == 0, f"a close request ends the game with exit code 0 (got {code})")
        if code != 0:
            print(err[-3000:])
        # WebKit's processes go once the game has; the storage is theirs until then.
        harness.wait_for(lambda: not any(map(harness.alive, session)), 30, "WebKit's processes to end")

        home = pathlib.Path(scratch.home)
        data = home / ".local/share" / APP
        maps = [p and p.get("map") for p in map(stored_profile, data.rglob("localstorage.sqlite3"))]
        checks.expect(1 in maps, f"the profile with the chosen map is stored under ~/{data.relative_to(home)} "
                                 f"(maps in stored profiles: {maps})")
        strays = sorted(p.name for p in home.iterdir() if p.name not in {".local", ".cache", ".config"})
        checks.expect(not strays, f"nothing else at the top of the home folder (found {strays})")
        damaged_storage_comes_back(checks, data, lambda: harness.App(resolved, display, scratch, extra, inside),
                                   display)
        return checks.failures
    finally:
        app.kill()
        display.close()
        scratch.close()


def main(deb_folder, shots=None):
    deb.require_root()
    package = deb.game_deb(deb_folder)
    if shots:
        shots = pathlib.Path(shots)
        shots.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="vexa-root-") as root:
        root = pathlib.Path(root)
        deb.scratch_install(package, root)
        failures = run(root, shots)
    print(f"installed game: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
