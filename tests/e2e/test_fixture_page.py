"""What a page sees of the host: the frozen window.ipc, the scheme's answers
and their types, its origin, and a navigation to another site in the same view."""

import unittest

import harness


class PageTest(harness.HostTest):
    def test_ipc_transport_and_navigation(self):
        server = self.serve("page")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        seen = server.report("page", timeout=30)
        self.assertEqual(seen["ipc"], {
            "type": "object", "frozen": True, "writable": False, "configurable": False,
            "replaceRefused": True, "methodRefused": True, "stillIntact": True, "posted": "ok"})
        transport = seen["transport"]
        self.assertEqual(transport["origin"], "vexa://localhost")
        self.assertTrue(transport["secure"])
        data = {"status": 200, "statusText": "OK", "contentType": "application/json",
                "headerNames": ["content-type"], "text": '{"fixture": true}\n'}
        self.assertEqual(transport["page"], data)
        # Method, headers, body and query play no part in the answer.
        self.assertEqual(transport["post"], data)
        missing = transport["missing"]
        self.assertEqual((missing["status"], missing["statusText"], missing["contentType"], missing["text"]),
                         (404, "Not Found", "text/plain", "Not found"))
        # The navigation replaced the page in the same window; the foreign page has the bridge too.
        away = server.report("away")
        self.assertEqual(away, {"origin": f"http://127.0.0.1:{harness.REPORT_PORT}", "ipc": "object", "frozen": True})
        self.assertEqual(self.display.toplevels(app.host_pid()), [win])
        self.close_and_expect_exit(app, win)

    def test_a_document_takes_the_answers_type(self):
        # WebKit guesses a type from the name and keeps its guess over the
        # header list's Content-Type: the response's own content type decides.
        server = self.serve("types")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        self.assertEqual(server.report("types", timeout=30),
                         {"data": "application/json", "missingPage": "text/plain"})
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
