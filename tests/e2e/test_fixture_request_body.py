"""Request bodies are read without blocking and never past 1 MiB: a body at
the cap is served, a larger one gets 413 "Payload Too Large" without being
read, and the host keeps serving and still closes at once."""

import time
import unittest

import harness

OK = {"status": 200, "statusText": "OK"}
TOO_LARGE = {"status": 413, "statusText": "Payload Too Large"}


class RequestBodyTest(harness.HostTest):
    def test_bodies_are_capped(self):
        server = self.serve("bodies")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        seen = server.report("bodies", timeout=60)
        self.assertEqual(seen, {"atCap": OK, "overCap": TOO_LARGE, "huge": TOO_LARGE, "after": OK})
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
