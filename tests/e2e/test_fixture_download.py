"""A download is saved silently to the user's download folder (or the fallback
folder) under the suggested name, never outside it; the page stays."""

import os
import unittest

import harness

PAYLOAD = b"vexa download payload\n"


class DownloadTest(harness.HostTest):
    def download(self, folder):
        server = self.serve("download")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        target = os.path.join(folder, "escape.bin")
        harness.wait_for(lambda: harness.read(target) == PAYLOAD, 30,
                         f"the download in {folder}")
        server.reports.pop("stayed", None)  # a report from after the download
        self.assertEqual(server.report("stayed"), {"href": "vexa://localhost/index.html"})
        self.assertEqual(self.display.toplevels(app.host_pid()), [win])
        self.close_and_expect_exit(app, win)
        # The suggested "../../escape.bin" climbed nowhere.
        for parent in (os.path.dirname(folder), self.scratch.root, os.path.dirname(self.scratch.root)):
            self.assertFalse(os.path.exists(os.path.join(parent, "escape.bin")), parent)
        return target

    def test_saved_in_the_named_download_folder(self):
        folder = os.path.join(self.scratch.home, "Fetched")
        config = os.path.join(self.scratch.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
        self.download(folder)

    def test_saved_in_the_fallback_folder_and_not_overwritten(self):
        folder = os.path.join(self.scratch.home, "Downloads")
        os.makedirs(folder)
        with open(os.path.join(folder, "escape (1).bin"), "wb") as f:
            f.write(b"older")
        with open(os.path.join(folder, "escape.bin"), "wb") as f:
            f.write(b"oldest")
        server = self.serve("download")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        target = os.path.join(folder, "escape (2).bin")
        harness.wait_for(lambda: harness.read(target) == PAYLOAD, 30,
                         "the download under a new name")
        with open(os.path.join(folder, "escape.bin"), "rb") as f:
            self.assertEqual(f.read(), b"oldest")
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
