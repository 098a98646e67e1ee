"""Without a display the toolkit cannot start: one diagnostic line naming the
failed step, then abort()."""

import os
import signal
import subprocess
import unittest

import harness


class NoDisplayTest(unittest.TestCase):
    def test_fails_fast_with_one_line(self):
        scratch = harness.Scratch()
        self.addCleanup(scratch.close)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=scratch.home, XDG_RUNTIME_DIR=scratch.runtime)
        proc = subprocess.run(["dbus-run-session", "--config-file", harness.BUS_CONFIG, "--", os.environ["VEXA_HOST"]],
                              env=env, capture_output=True, text=True, timeout=30)
        # dbus-run-session reports a child killed by a signal as 128 + the signal.
        self.assertEqual(proc.returncode, 128 + signal.SIGABRT, proc.stderr)
        ours = [l for l in proc.stderr.splitlines() if l and not l.startswith("dbus-daemon[")]
        self.assertEqual(ours, ["vexa-zuzorev: fatal: gtk_init_check failed: cannot open a display"])
        self.assertEqual(proc.stdout, "")


if __name__ == "__main__":
    unittest.main()
