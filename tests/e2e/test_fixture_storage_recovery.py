"""A damaged storage file costs no more than what came after the last clean
exit: each clean exit keeps a copy of the page's local storage (the last two),
and a file SQLite finds damaged at start goes aside for the newest copy."""

import glob
import os
import unittest

import harness

# Each a way a storage file is found damaged, with what is done to it.
DAMAGES = [
    ("cut in half", lambda data: data[:len(data) // 2]),
    ("garbled", lambda data: bytes(b ^ 0x5A for b in data)),
]


class StorageRecoveryTest(harness.HostTest):
    def run_once(self):
        """One launch ended by a clean exit; returns the count the page stored."""
        return self.launch_until_closed("counter", "counted")["count"]

    def data(self, *parts):
        return os.path.join(self.scratch.home, ".local", "share", "vexa-zuzorev", *parts)

    def test_the_last_clean_exit_comes_back(self):
        self.assertEqual(self.run_once(), 1)
        self.assertEqual(self.run_once(), 2)
        [storage] = glob.glob(self.data("storage", "*", "*", "LocalStorage", "localstorage.sqlite3"))
        copies = self.data("save-copies")
        self.assertEqual(len(glob.glob(os.path.join(copies, "localstorage-*.sqlite3"))), 2)
        expected = 3
        for name, damage in DAMAGES:
            with open(storage, "rb") as f:
                data = f.read()
            with open(storage, "wb") as f:
                f.write(damage(data))
            self.assertEqual(self.run_once(), expected, f"{name}: the profile of the last clean exit is back")
            aside = glob.glob(os.path.join(copies, "damaged-*-localstorage.sqlite3"))
            self.assertEqual(len(aside), expected - 2, f"{name}: the damaged file is kept aside")
            self.assertIn(damage(data), [harness.read(p) for p in aside], f"{name}: as it was found")
            expected += 1
        self.assertEqual(len(glob.glob(os.path.join(copies, "localstorage-*.sqlite3"))), 2, "two copies kept")


if __name__ == "__main__":
    unittest.main()
