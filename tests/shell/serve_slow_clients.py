"""vexa-serve survives many slow and idle clients at once and answers a
legitimate client all the while. Asserts survival and answers, never times.
usage: serve_slow_clients.py <vexa-serve>"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testbed"))
import slow_clients  # noqa: E402

SERVE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/vexa-serve"
# Well past the 16 connections that once crashed it; the attack outlasts the
# 5 s exchange limit, so connections are cut and opened again under load.
SLOW, IDLE, SECONDS = 300, 100, 8.0


class SlowClients(unittest.TestCase):
    def test_survives_and_answers_every_legitimate_request(self):
        server, port = slow_clients.start_server(SERVE)
        try:
            attack = slow_clients.Attack(server, port, SLOW, IDLE, SECONDS).run()
            self.assertIsNone(server.poll(), "vexa-serve ended during the attack")
            self.assertTrue(attack.legit, "the legitimate client made no request")
            failed = [(status, complete) for _, status, complete in attack.legit if status != 200 or not complete]
            self.assertEqual(failed, [], f"of {len(attack.legit)} legitimate requests")
            self.assertGreaterEqual(attack.steady_held()[1], SLOW + IDLE, "the server held fewer connections")
            # Slow heads past the limit get 408, idle ones are closed unanswered; none is reset.
            self.assertGreaterEqual(attack.ended["408"], SLOW, attack.ended)
            self.assertGreaterEqual(attack.ended["closed"], IDLE, attack.ended)
            self.assertEqual((attack.ended["reset"], attack.ended["other"], attack.refused), (0, 0, 0), attack.ended)
            self.assertEqual(slow_clients.get_page(port), (200, True), "after the attack")
        finally:
            if server.poll() is None:
                server.terminate()
                self.assertEqual(server.wait(timeout=10), 0, "exit code after SIGTERM")
            server.stdout.close()


if __name__ == "__main__":
    unittest.main()
