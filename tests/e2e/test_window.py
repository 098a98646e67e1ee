"""The game's window: title, size, size hints, class, the painted home
screen, and a polite close request ending the process with code 0."""

import os
import time
import unittest

import harness


class WindowTest(harness.HostTest):
    def test_window_paints_the_home_screen_and_closes_with_exit_0(self):
        app = self.launch()
        win = self.display.window(timeout=30)
        self.assertEqual(self.display.size(win), (1280, 720))
        # GTK sets the hints once the web view has its size request in place.
        harness.wait_for(lambda: (win.get_wm_normal_hints().min_width, win.get_wm_normal_hints().min_height)
                         == (900, 560), 10, "a 900 x 560 minimum size hint")
        hints = win.get_wm_normal_hints()
        self.assertEqual(win.get_wm_class(), ("vexa-zuzorev", "vexa-zuzorev"))
        self.assertFalse(hints.flags & 0x20, "no maximum size")  # PMaxSize

        # The home screen paints: many colours where the toolkit's plain background was.
        self.wait_painted(win)
        time.sleep(1)  # let images and fonts settle before keeping a picture
        shot = os.path.join(os.environ.get("VEXA_SHOTS", self.scratch.root), "home-screen.png")
        self.display.save_png(win, shot)
        self.assert_page_fills(win, (1280, 720))
        # Resized larger and smaller, the web view keeps filling the window.
        for size in ((1500, 900), (1000, 600)):
            win.configure(width=size[0], height=size[1])
            self.display.x.sync()
            harness.wait_for(lambda: self.display.size(win) == size, 10, f"the window at {size}")
            harness.wait_for(lambda: self.page_fills(win), 10, f"the page to fill {size}")

        host = app.host_pid()
        helpers = harness.descendants(host)
        self.assertTrue(helpers, "WebKit runs its web and network processes below the host")
        err = self.close_and_expect_exit(app, win)
        # The host itself logs nothing (GTK and WebKit may warn about the bare session).
        self.assertFalse([l for l in err.splitlines() if l.startswith(("vexa-zuzorev:", "Error:"))], err)
        # The web processes end with the host.
        harness.wait_for(lambda: not any(os.path.exists(f"/proc/{p}") for p in helpers), 10, "WebKit processes to end")


    def page_fills(self, win):
        """True when neither the bottom row nor the right column is plain toolkit background."""
        width, height, data = self.display.capture(win)
        data = bytes(data)
        if len(data) < width * height * 4:
            return False
        bottom_row = data[(height - 1) * width * 4:height * width * 4]
        right_column = b"".join(data[(y * width + width - 1) * 4:(y * width + width) * 4] for y in range(height))
        toolkit_background = bytes([0xF4, 0xF5, 0xF6])  # BGR of GTK's default window colour
        return all({line[i:i + 3] for i in range(0, len(line), 4)} != {toolkit_background}
                   for line in (bottom_row, right_column))

    def assert_page_fills(self, win, size):
        self.assertEqual(self.display.size(win), size)
        self.assertTrue(self.page_fills(win))


if __name__ == "__main__":
    unittest.main()
