"""A file dropped on the window is taken and ignored: the page never
navigates to it."""

import os
import time
import unittest

from Xlib import X, Xatom, protocol

import harness


class DropSource:
    """The source side of an XDND drag carrying one file URI."""

    def __init__(self, x, uri):
        self.x = x
        self.uri = uri.encode()
        self.atom = {name: x.intern_atom(name) for name in (
            "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
            "XdndFinished", "XdndActionCopy", "text/uri-list")}
        root = x.screen().root
        self.window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.window.set_selection_owner(self.atom["XdndSelection"], X.CurrentTime)
        x.sync()

    def send(self, target, kind, data):
        event = protocol.event.ClientMessage(window=target, client_type=self.atom[kind], data=(32, data))
        target.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def wait_for(self, kind, timeout=15):
        """Serves selection requests until a client message `kind` arrives."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.x.pending_events():
                time.sleep(0.02)
                continue
            event = self.x.next_event()
            if event.type == X.SelectionRequest:
                self.answer(event)
            elif event.type == X.ClientMessage and event.client_type == self.atom[kind]:
                return event
        raise AssertionError(f"no {kind} from the window")

    def answer(self, request):
        requestor = request.requestor
        prop = request.property or request.target
        requestor.change_property(prop, self.atom["text/uri-list"], 8, self.uri + b"\r\n")
        notify = protocol.event.SelectionNotify(time=request.time, requestor=requestor, selection=request.selection,
                                                target=request.target, property=prop)
        requestor.send_event(notify)
        self.x.flush()

    def drop(self, target, x, y):
        source = self.window.id
        self.send(target, "XdndEnter", [source, 5 << 24, self.atom["text/uri-list"], 0, 0])
        # The view answers its first position before the page has been asked: move twice.
        for dx in (0, 1, 2):
            self.send(target, "XdndPosition", [source, 0, ((x + dx) << 16) | y, X.CurrentTime,
                                               self.atom["XdndActionCopy"]])
            status = self.wait_for("XdndStatus")
            time.sleep(0.3)
        accepted = bool(status.data[1][1] & 1)
        self.send(target, "XdndDrop", [source, 0, X.CurrentTime, 0, 0])
        self.wait_for("XdndFinished")
        return accepted


class DropTest(harness.HostTest):
    def test_dropped_file_is_ignored(self):
        dropped = os.path.join(self.scratch.home, "dropped.html")
        with open(dropped, "w") as f:
            f.write("<body>dropped</body>")
        server = self.serve("newWindow")  # reports where the page is, twice a second
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        server.report("ready", timeout=30)
        self.assertIsNotNone(win.get_full_property(self.display.x.intern_atom("XdndAware"), Xatom.ATOM))
        source = DropSource(self.display.x, "file://" + dropped)
        self.assertTrue(source.drop(win, 640, 360), "the window takes the drop")
        time.sleep(2)
        server.reports.pop("alive", None)
        self.assertEqual(server.report("alive"), {"href": "vexa://localhost/index.html"})
        self.close_and_expect_exit(app, win)


if __name__ == "__main__":
    unittest.main()
