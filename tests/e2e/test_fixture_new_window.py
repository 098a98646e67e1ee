"""window.open and links aimed at a new window open nothing; the page stays."""

import time
import unittest

import harness

# Where the fixture page puts its button and its target="_blank" link.
OPEN_BUTTON = (170, 60)
BLANK_LINK = (170, 160)


class NewWindowTest(harness.HostTest):
    def test_new_windows_are_refused(self):
        server = self.serve("newWindow")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        self.assertEqual(server.report("ready", timeout=30), {"refusedWithoutGesture": True})
        self.wait_painted_fixture(win)
        self.display.click(win, *OPEN_BUTTON)  # a user gesture
        self.assertEqual(server.report("opened"), {"opened": False})
        self.display.click(win, *BLANK_LINK)
        time.sleep(2)
        self.assertEqual(self.display.toplevels(app.host_pid()), [win])
        server.reports.pop("alive", None)
        self.assertEqual(server.report("alive"), {"href": "vexa://localhost/index.html"})
        self.close_and_expect_exit(app, win)

    def wait_painted_fixture(self, win):
        # The fixture page is one blue with two controls: a few colours are enough.
        harness.wait_for(lambda: harness.distinct_colours(self.display.capture(win)) > 2, 30, "the page to paint")


if __name__ == "__main__":
    unittest.main()
