"""Keyboard focus is inside the page at start, the GTK Inspector's keys open
no window, and the browser keys (reload, back, forward) work."""

import time
import unittest

import harness


class KeysTest(harness.HostTest):
    def test_first_key_reaches_the_page_and_inspector_keys_open_nothing(self):
        server = self.serve("keys")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        self.assertEqual(server.report("ready", timeout=30), {"focused": True, "loads": 1})
        self.display.key("a")  # no click first
        self.assertEqual(server.report("key"), {"key": "a", "focused": True})

        host = app.host_pid()
        before = self.display.toplevels(host)
        self.assertEqual(before, [win])
        for combo in ("i", "d", "I", "D"):
            self.display.key(combo, ("Control_L", "Shift_L"))
        time.sleep(2)  # the inspector would map its window by now
        self.assertEqual(self.display.toplevels(host), [win])
        self.assertEqual(self.display.windows("GTK Inspector"), [])

        for keys, loads in ((("F5",), 2), (("r", ("Control_L",)), 3)):
            server.reports.pop("ready")
            self.display.key(*keys)
            self.assertEqual(server.report("ready")["loads"], loads, keys)

        self.display.key("h")
        self.assertEqual(server.report("hash"), {"hash": "#two"})
        for key, hash_after in (("Left", ""), ("Right", "#two")):
            server.reports.pop("hash")
            self.assertEqual(self.history_key(server, key), {"hash": hash_after}, key)
        self.close_and_expect_exit(app, win)

    def history_key(self, server, key, presses=3):
        """Presses Alt+`key` until the page reports its hash. The host's history
        learns of the page's own entry after the page has reported it, and a
        press before that finds nothing to go to; a press too many finds the
        end of the history and does nothing either."""
        for _ in range(presses - 1):
            self.display.key(key, ("Alt_L",))
            try:
                return server.report("hash", timeout=5)
            except AssertionError:
                pass
        self.display.key(key, ("Alt_L",))
        return server.report("hash")


if __name__ == "__main__":
    unittest.main()
