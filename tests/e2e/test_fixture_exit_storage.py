"""What the page stored right before the end is kept: the host hides its
window, lets WebKit commit local storage and exits 0, whether the window is
closed or the host gets SIGTERM, SIGINT or SIGHUP; every process left of the
session is then killed at once, as a session manager or container stop would.
Prints the close-to-exit times."""

import os
import signal
import statistics
import time
import unittest

import harness

# How each launch is ended, in turn: three launches of each.
ENDINGS = ["close", signal.SIGTERM, signal.SIGINT, signal.SIGHUP] * 3


class ExitStorageTest(harness.HostTest):
    def launch_and_end(self, ending):
        """One launch: the page counts, the host is ended at once, the rest killed.
        Returns the count the page saw and the seconds from the request to the host's exit."""
        server = self.serve("counter")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        host = app.host_pid()
        # WebKit's processes start with the view; listed now, before they are orphaned.
        harness.wait_for(lambda: len(harness.descendants(host)) >= 2, 30, "WebKit's processes")
        session = harness.descendants(app.proc.pid)
        count = server.report("counted", timeout=30)["count"]
        sent = time.monotonic()
        if ending == "close":
            self.display.send_close(win)
        else:
            os.kill(host, ending)
        # The leftovers go the moment the host has gone, before they can commit on their own.
        while harness.alive(host) and time.monotonic() - sent < 10:
            time.sleep(0.001)
        elapsed = time.monotonic() - sent
        for pid in session:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        code, _, err = app.wait(timeout=10)
        self.assertEqual(code, 0, f"{ending}: {err}")
        self.assertFalse(self.display.viewable(win), f"{ending}: the window is gone")
        server.close()
        return count, elapsed

    def test_nothing_stored_is_lost_on_exit(self):
        times = []
        for launch, ending in enumerate(ENDINGS, start=1):
            count, elapsed = self.launch_and_end(ending)
            self.assertEqual(count, launch, f"launch {launch} after {getattr(ENDINGS[launch - 2], 'name', 'close')}: the last write was lost")
            times.append(elapsed)
        print(f"close-to-exit over {len(times)} launches: median {statistics.median(times) * 1000:.0f} ms, "
              f"max {max(times) * 1000:.0f} ms")


if __name__ == "__main__":
    unittest.main()
