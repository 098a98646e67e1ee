"""The save copies keep the last good profile whatever the disk does: a
flipped byte in the profile text, a full disk at start, copies on another file
system, a clock set ahead, the leftovers of a copy cut short. The page's
profile gains a coin each launch, so each case reads how much came back."""

import glob
import os
import subprocess
import unittest

import harness

PROFILE_TEXT = '{"coins"'.encode("utf-16-le")
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


class SaveCopiesTest(harness.HostTest):
    def run_once(self, env=None):
        """One launch ended by a clean exit; returns what the page reported."""
        return self.launch_until_closed("profile", "profile", env)

    def coins(self, env=None):
        return self.run_once(env)["coins"]

    def data(self, *parts):
        return os.path.join(self.scratch.home, ".local", "share", "vexa-zuzorev", *parts)

    def storage(self):
        [storage] = glob.glob(self.data("storage", "*", "*", "LocalStorage", "localstorage.sqlite3"))
        return storage

    def copies(self, pattern="localstorage-*.sqlite3"):
        return sorted(glob.glob(self.data("save-copies", pattern)))

    def mount_small(self, path, size="4m"):
        """A tmpfs at `path` for this test, unmounted before the scratch folder goes."""
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", path], check=False)

    def cut_in_half(self):
        storage = self.storage()
        data = harness.read(storage)
        with open(storage, "wb") as f:
            f.write(data[:len(data) // 2])

    def test_a_flipped_byte_in_the_profile_text(self):
        self.assertEqual([self.coins(), self.coins()], [1, 2])
        storage = self.storage()
        data = bytearray(harness.read(storage))
        at = data.find(PROFILE_TEXT)
        self.assertGreaterEqual(at, 0, "the profile is in the storage file")
        while at >= 0:
            data[at] ^= 0x01  # "{" becomes "z": SQLite's file stays sound
            at = data.find(PROFILE_TEXT, at + 1)
        with open(storage, "wb") as f:
            f.write(data)
        self.assertEqual(self.coins(), 3, "the last clean exit's profile is back")
        [aside] = self.copies("damaged-*-localstorage.sqlite3")
        self.assertEqual(harness.read(aside), bytes(data), "the damaged text is kept as it was found")

    def test_a_full_disk_at_start(self):
        self.mount_small(self.data())
        self.assertEqual([self.coins(), self.coins()], [1, 2])
        good = self.copies()
        kept = {p: harness.read(p) for p in good}
        self.cut_in_half()
        filler = self.data("filler")
        subprocess.run(["dd", "if=/dev/zero", f"of={filler}", "bs=64k"], stderr=subprocess.DEVNULL, check=False)
        seen = self.run_once()
        self.assertIn("the disk is full", seen["restoreFailure"] or "", "the page is told why")
        for path, data in kept.items():
            self.assertEqual(harness.read(path), data, "every copy stays as it was")
        os.remove(filler)
        self.assertEqual(self.coins(), 3, "the owed restore brings the last clean exit's profile back")
        self.assertEqual([self.coins(), self.coins()], [4, 5], "and later exits keep it going")

    def test_copies_on_another_file_system(self):
        self.mount_small(self.data("save-copies"))
        self.assertEqual([self.coins(), self.coins()], [1, 2])
        self.cut_in_half()
        damaged = harness.read(self.storage())
        seen = self.run_once()
        self.assertEqual((seen["coins"], seen["restoreFailure"]), (3, None))
        [aside] = self.copies("damaged-*-localstorage.sqlite3")
        self.assertEqual(harness.read(aside), damaged, "the damaged file is copied across and kept")

    def test_a_clock_set_ahead(self):
        ahead = {"LD_PRELOAD": FAKETIME, "FAKETIME": "+30y", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
        self.assertEqual(self.coins(ahead), 1)
        self.assertEqual([self.coins(), self.coins()], [2, 3])
        self.cut_in_half()
        self.assertEqual(self.coins(), 4, "the copy of the last exit comes back, not the one dated ahead")

    def test_leftovers_of_a_copy_cut_short(self):
        self.assertEqual(self.coins(), 1)
        # What a host killed while copying leaves, one named as an earlier host named its copies.
        leftovers = [self.data("save-copies", name) for name in (
            "localstorage-20270104T120000000Z.sqlite3.partial",
            "localstorage-20270104T120000000Z.sqlite3.partial-journal",
            "localstorage-00000009.sqlite3.partial")]
        for path in leftovers:
            with open(path, "wb") as f:
                f.write(b"\0" * 1_000_000)
        self.assertEqual(self.coins(), 2)
        self.assertEqual([p for p in leftovers if os.path.exists(p)], [], "removed at the next start")
        self.assertEqual(len(self.copies()), 2)


if __name__ == "__main__":
    unittest.main()
