"""No single-instance lock: a second copy opens a second window."""

import unittest

import harness


class SecondCopyTest(harness.HostTest):
    def test_two_copies_two_windows(self):
        first = self.launch()
        first_win = self.display.window(timeout=30, pid=first.host_pid())
        second = self.launch()
        second_win = self.display.window(timeout=30, pid=second.host_pid())
        self.assertNotEqual(first_win, second_win)
        self.wait_painted(first_win)
        self.wait_painted(second_win)
        self.assertIsNone(first.proc.poll())
        # Closing one leaves the other running.
        self.close_and_expect_exit(second, second_win)
        self.assertIsNone(first.proc.poll())
        self.close_and_expect_exit(first, first_win)


if __name__ == "__main__":
    unittest.main()
