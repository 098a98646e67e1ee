"""The window comes back as the player left it: a size the window manager set,
maximised and full screen, survive a restart through the key file in the XDG
state folder; a corrupt or hostile file starts the default window."""

import os
import signal
import subprocess
import unittest

import harness
from Xlib import X

SCREEN = (1600, 1000)
DEFAULT = (1280, 720)


class WindowStateTest(harness.HostTest):
    window_manager = True

    def state_file(self):
        return os.path.join(self.scratch.home, ".local", "state", "vexa-zuzorev", "window.ini")

    def start(self):
        app = self.launch()
        win = self.display.window(timeout=30)
        self.wait_painted(win)
        return app, win

    def resize(self, win, width, height):
        subprocess.run(["xdotool", "windowsize", str(win.id), str(width), str(height)], check=True,
                       env={**os.environ, "DISPLAY": self.display.name})

    def wait_size(self, win, size, what):
        harness.wait_for(lambda: self.display.size(win) == size, 10, what)

    def test_a_size_set_by_the_window_manager_comes_back(self):
        self.assertIsNone(harness.read(self.state_file()), "nothing is stored before the first launch")
        app, win = self.start()
        self.assertEqual(self.display.size(win), DEFAULT)
        self.resize(win, 1100, 650)
        self.wait_size(win, (1100, 650), "the window manager's resize")
        self.close_and_expect_exit(app, win)
        self.assertIn(b"Width=1100", harness.read(self.state_file()))

        app, win = self.start()
        self.assertEqual(self.display.size(win), (1100, 650))
        # Full screen is kept too, and leaving it gives back the stored size.
        self.display.key("F11")
        self.wait_size(win, SCREEN, "full screen")
        self.close_and_expect_exit(app, win)

        app, win = self.start()
        self.wait_size(win, SCREEN, "full screen again on the next launch")
        self.display.key("F11")
        self.wait_size(win, (1100, 650), "the stored size after leaving full screen")
        self.close_and_expect_exit(app, win)

    def maximised(self, win):
        x = self.display.x
        prop = win.get_full_property(x.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
        wanted = {x.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"), x.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")}
        return prop is not None and wanted <= set(prop.value)

    def test_a_maximised_window_comes_back_maximised(self):
        os.makedirs(os.path.dirname(self.state_file()), exist_ok=True)
        with open(self.state_file(), "wb") as f:
            f.write(b"[Window]\nWidth=1100\nHeight=650\nMaximized=true\nFullScreen=false\n")
        app, win = self.start()
        harness.wait_for(lambda: self.maximised(win), 10, "the window maximised")
        self.close_and_expect_exit(app, win)
        stored = harness.read(self.state_file())
        self.assertIn(b"Maximized=true", stored)
        self.assertIn(b"Width=1100", stored, "the size it comes back to is kept")

    def test_a_resize_that_arrives_with_the_close_is_stored(self):
        # A busy host reads the resize and the close in one go: held stopped, it finds both waiting.
        app, win = self.start()
        host = app.host_pid()
        os.kill(host, signal.SIGSTOP)
        try:
            self.resize(win, 1100, 650)
            self.wait_size(win, (1100, 650), "the window manager's resize")
            self.display.send_close(win)
        finally:
            os.kill(host, signal.SIGCONT)
        harness.wait_for(lambda: not harness.alive(host), 30, "the host to exit")
        self.assertEqual(app.wait(timeout=30)[0], 0)
        self.assertIn(b"Width=1100", harness.read(self.state_file()))

    def test_a_corrupt_or_hostile_file_starts_the_default_window(self):
        cases = [
            (b"[Window]\nWidth=-1100\nHeight=99999999999\n", "negative and huge"),
            (b"[Window]\nWidth=wide\nHeight=tall\nMaximized=sometimes\n", "text"),
            (b"[Window]\nWidth=300\nHeight=200\n", "below the minimum"),
            (b"\x00\xff\xfe garbage [[[\n=\n", "not a key file at all"),
        ]
        os.makedirs(os.path.dirname(self.state_file()), exist_ok=True)
        for content, why in cases:
            with self.subTest(why):
                with open(self.state_file(), "wb") as f:
                    f.write(content)
                app, win = self.start()
                self.assertEqual(self.display.size(win), DEFAULT, why)
                self.close_and_expect_exit(app, win)
                # The file is replaced by the window's real state.
                self.assertIn(b"Width=1280", harness.read(self.state_file()), why)


if __name__ == "__main__":
    unittest.main()
