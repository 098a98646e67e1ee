"""F11 under a window manager: the window fills the screen and comes back at
its earlier size; Escape and other keys stay the page's; the page's own
Fullscreen API takes the same path; the page never loses focus meanwhile;
Caps Lock changes nothing."""

import time
import unittest

import harness

SCREEN = (1600, 1000)
WINDOW = (1280, 720)
# Long enough for a window manager to have acted on a request it got.
SETTLE_S = 1.0


class FullScreenTest(harness.HostTest):
    window_manager = True

    def wait_size(self, win, size, what):
        harness.wait_for(lambda: self.display.size(win) == size, 10, what)

    def test_f11_and_the_fullscreen_api_switch_the_window_and_escape_stays_the_pages(self):
        server = self.serve("fullScreen")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        self.assertEqual(self.display.size(win), WINDOW)

        self.display.key("F11")
        self.wait_size(win, SCREEN, "full screen after F11")
        self.display.key("Escape")
        time.sleep(SETTLE_S)
        self.assertEqual(self.display.size(win), SCREEN, "Escape does not leave full screen")
        self.display.key("F11")
        self.wait_size(win, WINDOW, "the window back at its size after F11 again")

        self.display.key("p")
        self.wait_size(win, SCREEN, "full screen asked for by the page")
        self.display.key("q")
        self.wait_size(win, WINDOW, "the window back when the page leaves full screen")

        # The page's side of leaving ends a moment after the window's.
        time.sleep(SETTLE_S)
        self.display.key("r")
        seen = server.report("seen")
        self.assertEqual(seen, {"keys": ["Escape", "p", "q"], "blurs": 0, "hides": 0, "element": False})
        self.assertNotIn("refused", server.reports)

        # One full-screen state for the player and the page: the page leaving
        # full screen gives the window back its size after F11 too (WebKit by
        # itself would leave the window as F11 made it).
        self.display.key("F11")
        self.wait_size(win, SCREEN, "full screen after F11")
        self.display.key("p")
        time.sleep(SETTLE_S)
        self.display.key("q")
        self.wait_size(win, WINDOW, "the window back when the page leaves full screen after F11")

        # Caps Lock is a lock, not a modifier held with F11.
        self.display.key("Caps_Lock")
        self.display.key("F11")
        self.wait_size(win, SCREEN, "full screen after F11 with Caps Lock on")
        self.display.key("F11")
        self.wait_size(win, WINDOW, "the window back after F11 with Caps Lock on")
        self.display.key("Caps_Lock")
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
