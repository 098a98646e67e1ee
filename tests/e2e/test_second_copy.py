"""One game at a time on a session bus: a second launch brings the running
window to the front and exits 0 without a window of its own; two launches at
once leave one window; a launch while the game closes starts only once the
closing one has gone. Without a session bus the game still starts."""

import subprocess
import time
import unittest

import harness


class SecondCopyTest(harness.HostTest):
    window_manager = True

    def minimise(self, win):
        subprocess.run(["xdotool", "windowminimize", str(win.id)], check=True,
                       env={"DISPLAY": self.display.name, "PATH": "/usr/bin:/bin"})
        harness.wait_for(lambda: not self.display.viewable(win), 10, "the window to be minimised")

    def test_a_second_launch_brings_the_first_forward_and_exits_0(self):
        bus = self.session_bus()
        first = self.launch(bus=bus)
        win = self.display.window(timeout=30, pid=first.host_pid())
        self.wait_painted(win)
        self.minimise(win)
        second = self.launch(bus=bus)
        code, out, err = second.wait(timeout=30)
        self.assertEqual((code, out, err), (0, "", ""))
        harness.wait_for(lambda: self.display.viewable(win), 10, "the first window to come back")
        self.assertEqual(self.display.windows(), [win])
        self.assertIsNone(first.proc.poll())
        self.close_and_expect_exit(first, win)

    def test_two_launches_at_once_make_one_window(self):
        bus = self.session_bus()
        apps = [self.launch(bus=bus) for _ in range(2)]
        win = self.display.window(timeout=30)
        self.wait_painted(win)
        harness.wait_for(lambda: any(app.proc.poll() is not None for app in apps), 30, "one launch to end")
        ended = next(app for app in apps if app.proc.poll() is not None)
        running = next(app for app in apps if app is not ended)
        self.assertEqual(ended.wait(timeout=10)[0], 0)
        self.assertEqual(self.display.windows(), [win])
        self.assertEqual(self.display.toplevels(running.host_pid()), [win])
        self.close_and_expect_exit(running, win)

    def test_a_launch_while_the_game_closes_starts_once_it_has_gone(self):
        bus = self.session_bus()
        first = self.launch(bus=bus)
        first_pid = first.host_pid()
        first_win = self.display.window(timeout=30, pid=first_pid)
        self.wait_painted(first_win)
        self.display.send_close(first_win)
        second = self.launch(bus=bus)
        # By the time the second window is there, the first process (and so its
        # hold on the profile) is gone.
        second_win = self.display.window(timeout=30, pid=second.host_pid())
        self.assertFalse(harness.alive(first_pid), "two hosts ran at once")
        self.assertEqual(first.wait(timeout=30)[0], 0)
        self.wait_painted(second_win)
        self.close_and_expect_exit(second, second_win)

    def test_without_a_session_bus_the_game_starts_and_says_so(self):
        app = self.launch(bus=f"unix:path={self.scratch.root}/no-bus")
        win = self.display.window(timeout=30, pid=app.host_pid())
        self.wait_painted(win)
        err = self.close_and_expect_exit(app, win)
        self.assertIn("vexa-zuzorev: no session bus: a second launch will not find this one\n", err)


if __name__ == "__main__":
    unittest.main()
