"""window.close() removes the web view; the window stays open and empty, and
closing it still ends the process with code 0."""

import time
import unittest

import harness


class PageCloseTest(harness.HostTest):
    def test_page_close_leaves_an_empty_window(self):
        server = self.serve("close")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("closing", timeout=30)
        # The page's blue goes; what remains is the toolkit's plain background.
        harness.wait_for(lambda: harness.distinct_colours(self.display.capture(win)) == 1, 15, "an empty window")
        _, _, data = self.display.capture(win)
        self.assertNotEqual(bytes(data)[:3], bytes([0xC0, 0x50, 0x20]))  # BGR of the page's blue
        time.sleep(1)
        self.assertIsNone(app.proc.poll(), "the host keeps running")
        self.assertEqual(self.display.size(win), (1280, 720))
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
