"""A web process that cannot start before the start page commits makes the
host write "Error: " and a description, and exit with code 1."""

import os
import unittest

import harness


class WebViewFailureTest(harness.HostTest):
    def test_sandbox_cannot_start_gives_exit_1(self):
        # The web process's sandbox needs folders in the runtime directory; a
        # plain file in its place keeps the process from starting.
        blocked = os.path.join(self.scratch.root, "not-a-folder")
        open(blocked, "w").close()
        app = self.launch(env={"XDG_RUNTIME_DIR": blocked})
        code, out, err = app.wait(timeout=60)
        self.assertEqual(code, 1, err)
        ours = [l for l in err.splitlines() if l.startswith(("Error:", "vexa-zuzorev:"))]
        self.assertEqual(len(ours), 1, err)
        self.assertRegex(ours[0], r"^Error: \S.*")
        self.assertEqual(out, "")
        self.assertEqual(self.display.windows(), [])


if __name__ == "__main__":
    unittest.main()
