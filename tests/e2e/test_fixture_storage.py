"""Local storage written in one run is read in the next (persistent storage
in the program's data folder)."""

import os
import unittest

import harness


class StorageTest(harness.HostTest):
    def run_once(self):
        server = self.serve("storage")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        seen = server.report("storage", timeout=30)
        self.close_and_expect_exit(app, win)
        self.server.close()
        return seen

    def test_local_storage_survives_a_restart(self):
        self.assertEqual(self.run_once(), {"before": None})
        # The program name chose the folder.
        self.assertTrue(os.path.isdir(os.path.join(self.scratch.home, ".local", "share", "vexa-zuzorev")))
        self.assertEqual(self.run_once(), {"before": "kept-once"})


if __name__ == "__main__":
    unittest.main()
