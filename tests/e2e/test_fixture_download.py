"""A download the game's page starts from an https address (as the update
gate's installer is) is saved silently to the user's download folder (or the
fallback folder) under the suggested name, never outside it, cut to the file
system's 255 bytes (with the suffix WebKit adds while it writes) keeping its extension, or under a plain name when it has a
control character; the page stays. A download any other page starts, or one a
redirect brought from elsewhere, leaves nothing on disk."""

import os
import time
import unittest

import harness

PAYLOAD = b"vexa download payload\n"


class DownloadTest(harness.HostTest):
    def download(self, folder, saved_as, scenario="download"):
        """Runs a download scenario; the file must land as `saved_as` in `folder`.
        Returns the host's stderr."""
        server = self.serve(scenario)
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        target = os.path.join(folder, saved_as)
        harness.wait_for(lambda: harness.read(target) == PAYLOAD, 30, f"{saved_as} in {folder}")
        server.reports.pop("stayed", None)  # a report from after the download
        self.assertEqual(server.report("stayed"), {"href": "vexa://localhost/index.html"})
        self.assertEqual(self.display.toplevels(app.host_pid()), [win])
        err = self.close_and_expect_exit(app, win)
        # The suggested "../../escape.bin" climbed nowhere.
        for parent in (os.path.dirname(folder), self.scratch.root, os.path.dirname(self.scratch.root)):
            self.assertFalse(os.path.exists(os.path.join(parent, "escape.bin")), parent)
        return err

    def set_download_dir(self, value):
        """Names the desktop's download folder in the scratch HOME's user-dirs.dirs."""
        config = os.path.join(self.scratch.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{value}"\n')

    def test_saved_in_the_named_download_folder(self):
        self.set_download_dir("$HOME/Fetched")
        self.download(os.path.join(self.scratch.home, "Fetched"), "escape.bin")

    def test_a_download_folder_that_is_home_counts_as_none(self):
        self.set_download_dir("$HOME/")
        self.download(os.path.join(self.scratch.home, "Downloads"), "escape.bin")
        self.assertFalse(os.path.exists(os.path.join(self.scratch.home, "escape.bin")), "saved loose in HOME")

    def test_cancelled_when_the_folder_cannot_be_made(self):
        blocker = os.path.join(self.scratch.home, "blocker")
        with open(blocker, "w") as f:
            f.write("a file where the folder would go")
        self.set_download_dir("$HOME/blocker/sub")
        server = self.serve("download")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        server.reports.pop("stayed", None)
        self.assertEqual(server.report("stayed"), {"href": "vexa://localhost/index.html"})
        server.download_sent("../../escape.bin")
        time.sleep(1)  # time for the sent file to land, were it saved anywhere
        saved = [os.path.join(d, n) for d, _, names in os.walk(self.scratch.root) for n in names if "escape" in n]
        self.assertEqual(saved, [])
        self.close_and_expect_exit(app, win)

    def test_a_foreign_pages_downloads_leave_nothing_and_the_games_still_save(self):
        folder = os.path.join(self.scratch.home, "Downloads")
        server = self.serve("foreignDownload")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        self.assertEqual(server.report("foreign", timeout=30), {"origin": "http://127.0.0.1:47631"})
        # The link's request may never be sent, its download refused as it started.
        server.download_sent("foreign.desktop")
        server.report("back", timeout=30)
        harness.wait_for(lambda: harness.read(os.path.join(folder, "game.bin")) == PAYLOAD, 30, "game.bin")
        # The foreign downloads started before the game's was asked for and were refused as
        # they started: by now they would have landed beside it.
        self.assertEqual(os.listdir(folder), ["game.bin"])
        left = [os.path.join(d, n) for d, _, names in os.walk(self.scratch.root) for n in names
                if "linked" in n or "foreign" in n]
        self.assertEqual(left, [])
        self.close_and_expect_exit(app, win)

    def test_a_redirect_to_an_attachment_leaves_nothing(self):
        # A checkout address that answers 302 to an attachment, from the game's own page.
        server = self.serve("download redirect/checkout-redirect.sh")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        server.download_sent("checkout-redirect.sh")
        time.sleep(1)  # time for the sent file to land, were it saved anywhere
        saved = [os.path.join(d, n) for d, _, names in os.walk(self.scratch.root) for n in names if "checkout" in n]
        self.assertEqual(saved, [])
        server.reports.pop("stayed", None)
        self.assertEqual(server.report("stayed"), {"href": "vexa://localhost/index.html"})
        self.close_and_expect_exit(app, win)

    def test_a_name_longer_than_the_file_system_allows_is_cut_keeping_its_extension(self):
        folder = os.path.join(self.scratch.home, "Downloads")
        # 255 bytes with the ".wkdownload" WebKit writes it under until it is complete.
        self.download(folder, "a" * 240 + ".deb", "download file/" + "a" * 296 + ".deb")
        self.assertEqual(os.listdir(folder), ["a" * 240 + ".deb"])

    def test_a_name_with_a_control_character_is_refused_for_a_plain_one(self):
        folder = os.path.join(self.scratch.home, "Downloads")
        cases = [
            ("vexa%01setup.deb", "download.deb", "a C0 control"),
            # WebKit hands the name over cut at the NUL ("vexa"); the answer's header still shows it.
            ("vexa%00setup.deb", "download", "a NUL"),
        ]
        for name, saved_as, why in cases:
            with self.subTest(why):
                err = self.download(folder, saved_as, "download file/" + name)
                self.assertRegex(err, r"vexa-zuzorev: a download's suggested name has a control character "
                                      rf"\(.+\): saved as {saved_as}\n")
                os.remove(os.path.join(folder, saved_as))
                self.server.close()

    def test_saved_in_the_fallback_folder_and_not_overwritten(self):
        folder = os.path.join(self.scratch.home, "Downloads")
        os.makedirs(folder)
        for name, old in (("escape.bin", b"oldest"), ("escape (1).bin", b"older")):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(old)
        self.download(folder, "escape (2).bin")
        self.assertEqual(harness.read(os.path.join(folder, "escape.bin")), b"oldest")


if __name__ == "__main__":
    unittest.main()
