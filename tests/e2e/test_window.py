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
        width, height, data = self.display.capture(win)
        self.assertEqual((width, height), (1280, 720))
        # The whole client area is the page: no band of plain toolkit background
        # along the bottom or right edge.
        bottom_row = bytes(data)[(height - 1) * width * 4:height * width * 4]
        right_column = b"".join(bytes(data)[(y * width + width - 1) * 4:(y * width + width) * 4] for y in range(height))
        toolkit_background = bytes([0xF4, 0xF5, 0xF6])  # BGR of GTK's default window colour
        for line in (bottom_row, right_column):
            pixels = {line[i:i + 3] for i in range(0, len(line), 4)}
            self.assertNotEqual(pixels, {toolkit_background})

        host = app.host_pid()
        helpers = harness.descendants(host)
        self.assertTrue(helpers, "WebKit runs its web and network processes below the host")
        err = self.close_and_expect_exit(app, win)
        # The host itself logs nothing (GTK and WebKit may warn about the bare session).
        self.assertFalse([l for l in err.splitlines() if l.startswith(("vexa-zuzorev:", "Error:"))], err)
        # The web processes end with the host.
        harness.wait_for(lambda: not any(os.path.exists(f"/proc/{p}") for p in helpers), 10, "WebKit processes to end")


if __name__ == "__main__":
    unittest.main()
