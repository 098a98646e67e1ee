"""What the page stored right before the end is kept: the host hides its
window, lets WebKit commit local storage and exits 0, whether the window is
closed or the host gets SIGTERM, SIGINT or SIGHUP; every process left of the
session is then killed at once, as a session manager or container stop would.
Prints the close-to-exit times."""

import os
import select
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


# The host's own allowances at exit: the time it gives WebKit's network process
# to commit once the web process has ended, and the bound on its whole exit.
COMMIT_ALLOWANCE_S = 0.150
EXIT_GRACE_S = 0.200
# How late this test may see the web process end: the waits below wake when
# the kernel reports it, but a busy machine may run them a little later.
SEEN_LATE_S = 0.050


class CommitAllowanceTest(harness.HostTest):
    def test_the_host_waits_for_the_commit_after_the_web_process_ends(self):
        """Not a speed bound: timers never fire early, so on any machine the host
        exits no sooner than the allowance after the web process ended, unless its
        whole exit bound (counted from no earlier than the close request) comes first."""
        server = self.serve("counter")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        host = app.host_pid()
        server.report("counted", timeout=30)
        web = [pid for pid in harness.descendants(host) if harness.command_name(pid) == "WebKitWebProces"]
        self.assertTrue(web, "the web process runs")
        watched = {os.pidfd_open(pid): "web" for pid in web}
        watched[os.pidfd_open(host)] = "host"
        poller = select.poll()
        for fd in watched:
            poller.register(fd, select.POLLIN)
        ended = {}
        sent = time.monotonic()
        self.display.send_close(win)
        while "host" not in ended:
            events = poller.poll(30_000)
            self.assertTrue(events, "the host ends")
            now = time.monotonic()
            for fd, _ in events:
                ended.setdefault(watched[fd], now)
                poller.unregister(fd)
                os.close(fd)
        for fd in watched:
            try:
                os.close(fd)
            except OSError:
                pass
        self.assertIn("web", ended, "the host ends its web process first")
        waited = ended["host"] - ended["web"]
        bound = sent + EXIT_GRACE_S - ended["web"]
        print(f"web process ended {(ended['web'] - sent) * 1000:.0f} ms after the close request; "
              f"the host exited {waited * 1000:.0f} ms later")
        self.assertGreaterEqual(waited, min(COMMIT_ALLOWANCE_S - SEEN_LATE_S, bound),
                                "the host left WebKit too little time to commit")
        self.assertEqual(app.wait(timeout=10)[0], 0)


if __name__ == "__main__":
    unittest.main()
