"""Web Audio runs in the desktop host: a context started by a key press plays
through WebKit's GStreamer sink, also on a machine without any sound device.
The page is offered the Gamepad API too."""

import unittest

import harness


class AudioTest(harness.HostTest):
    def test_a_context_started_by_a_key_runs(self):
        server = self.serve("audio")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        self.display.key("a")
        self.assertEqual(server.report("audio", timeout=30), {"state": "running", "clockRuns": True, "heard": True,
                                                                  "gamepads": "function"})
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
