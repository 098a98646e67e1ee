"""vexa-serve at its limits: a flood of connections beyond the most it holds,
a low descriptor limit, descriptors run out, a client that keeps sending
after its refusal. Each case makes its condition itself (a count of
connections, a small `ulimit -n`, a lowered limit on the running server) and
asserts what the clients get, never how long it took.
usage: serve_limits.py <vexa-serve>"""

import hashlib
import os
import re
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testbed"))
import slow_clients  # noqa: E402

SERVE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/vexa-serve"
HOST = slow_clients.HOST
BIG_PATH = "assets/hero.png"  # the overlay's 20 MB stand-in
BIG_SIZE = 20 * 1024 * 1024
# The most connections the server holds at once, when descriptors allow it.
MOST_HELD = 4096
CAPACITY = re.compile(r"holding up to (\d+) connections? \(descriptor limit (\d+)\)")


def start(*args, descriptors=None):
    """Starts vexa-serve --port 0 with `args` (under a descriptor limit of
    `descriptors` when given); gives the process, its port and the number
    of connections it says it holds."""
    limit = (lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))) if descriptors else None
    proc = subprocess.Popen([SERVE, "--port", "0", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, preexec_fn=limit)
    port = int(proc.stdout.readline().rsplit(":", 1)[1].strip("/\n"))
    said = proc.stderr.readline()
    held = CAPACITY.search(said)
    if not held:
        proc.kill()
        raise AssertionError(f"no capacity line at start: {said!r}")
    return proc, port, int(held.group(1))


def stop(test, proc):
    proc.terminate()
    test.assertEqual(proc.wait(timeout=10), 0, "exit code after SIGTERM")
    proc.stdout.close()
    proc.stderr.close()


def descriptors_of(pid):
    """The numbers of the process's open descriptors."""
    return {int(fd) for fd in os.listdir(f"/proc/{pid}/fd")}


def connections_of(pid):
    """The connections the process holds: its sockets but the listener."""
    links = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            links.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except FileNotFoundError:
            pass  # closed meanwhile
    return sum(link.startswith("socket:") for link in links) - 1


def wait_until(condition, what, tries=600):
    """Polls `condition` until it holds; fails naming `what` after `tries` looks."""
    for _ in range(tries):
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(f"never came: {what}")


def request(port, path="/"):
    """A GET of `path` with the server's own Host."""
    return f"GET /{path.lstrip('/')} HTTP/1.1\r\nHost: {HOST}:{port}\r\n\r\n".encode()


def closed_unanswered(sock):
    """True when the server closed `sock` without a byte of answer: an end of file, or a reset
    where its part of the head was still unread at the close."""
    try:
        return sock.recv(100) == b""
    except ConnectionResetError:
        return True


def read_answer(sock, first=b""):
    """Reads an answer to the server's close, after its `first` bytes if they were read
    already; gives (status, Content-Length, body)."""
    data = bytearray(first)
    while chunk := sock.recv(1 << 20):
        data += chunk
    head, _, body = bytes(data).partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    length = next((int(l.split(":", 1)[1]) for l in lines[1:] if l.lower().startswith("content-length:")), None)
    status = lines[0].split(" ")
    return (int(status[1]) if len(status) > 1 and status[1].isdigit() else lines[0]), length, body


def page_files():
    """The bundle's files, as `vexa-serve --list` gives them."""
    listing = subprocess.run([SERVE, "--list"], capture_output=True, text=True, check=True).stdout
    return [line.split("\t")[1] for line in listing.splitlines() if line.startswith("file\t")]


class Flood:
    """`count` idle connections (they send nothing) opened at `rate` a second
    in a thread of their own; each one the server closes is closed here too.
    `opened` counts those opened so far; `done` is set once the flood is over."""

    def __init__(self, port, count, rate):
        self.port, self.count, self.rate = port, count, rate
        self.opened = 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()

    def _run(self):
        try:
            self._flood()
        finally:
            self.done.set()

    def _flood(self):
        sel = selectors.DefaultSelector()
        started = time.monotonic()
        while not self.done.is_set():
            due = min(self.count, int((time.monotonic() - started) * self.rate))
            while self.opened < due:
                s = socket.socket()
                s.setblocking(False)
                s.connect_ex((HOST, self.port))
                sel.register(s, selectors.EVENT_READ)
                self.opened += 1
            for key, _ in sel.select(timeout=0.001):
                sel.unregister(key.fileobj)
                key.fileobj.close()
            if self.opened == self.count and not sel.get_map():
                break
        for key in list(sel.get_map().values()):
            key.fileobj.close()


class Limits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        slow_clients.raise_descriptor_limit(MOST_HELD * 2)
        cls.folder = tempfile.TemporaryDirectory()
        cls.big = os.urandom(BIG_SIZE)
        os.makedirs(os.path.join(cls.folder.name, "assets"))
        with open(os.path.join(cls.folder.name, BIG_PATH), "wb") as f:
            f.write(cls.big)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_downloads_on_their_way_outlast_a_flood_beyond_the_limit(self):
        # Each download takes its first megabyte, then waits until more
        # connections than the server holds have come after it, so the
        # server must displace others while its answer is under way.
        proc, port, held = start("--overlay", self.folder.name)
        try:
            results = []

            def download(flood):
                with socket.create_connection((HOST, port), timeout=60) as s:
                    s.sendall(request(port, BIG_PATH))
                    first = s.recv(1 << 20)
                    after = flood.opened + held + 500
                    while flood.opened < after and not flood.done.is_set():
                        time.sleep(0.01)
                    passed = flood.opened >= after
                    status, length, body = read_answer(s, first)
                    results.append((passed, status, length, len(body), hashlib.sha256(body).digest()))

            with Flood(port, count=10_000, rate=5_000) as flood:
                downloads = [threading.Thread(target=download, args=(flood,)) for _ in range(14)]
                for d in downloads:
                    d.start()
                for d in downloads:
                    d.join()
            whole = (True, 200, BIG_SIZE, BIG_SIZE, hashlib.sha256(self.big).digest())
            self.assertEqual([r[:4] for r in results], [whole[:4]] * 14,
                             "the flood passed the limit meanwhile; status, Content-Length, bytes received")
            self.assertEqual(results, [whole] * 14, "the file's bytes")
            self.assertEqual(slow_clients.get_page(port), (200, True), "after the flood")
        finally:
            stop(self, proc)

    def test_under_a_low_descriptor_limit_every_file_of_the_page_loads_at_once(self):
        proc, port, held = start(descriptors=64)
        try:
            files = page_files()
            self.assertGreaterEqual(len(files), 12)
            # Every file asked for on its own connection, all open before any answer is read.
            sockets = [socket.create_connection((HOST, port), timeout=30) for _ in files]
            for s, path in zip(sockets, files):
                s.sendall(request(port, path))
            answers = {}
            for s, path in zip(sockets, files):
                try:
                    status, length, body = read_answer(s)
                    answers[path] = (status, length == len(body))
                except ConnectionResetError:
                    answers[path] = ("reset", False)
                s.close()
            self.assertEqual(answers, {path: (200, True) for path in files})
            self.assertGreaterEqual(held, 16, "connections held under ulimit -n 64")
        finally:
            stop(self, proc)

    def test_a_limit_that_leaves_little_room_keeps_a_floor_of_connections_all_served(self):
        proc, port, held = start(descriptors=18)
        try:
            self.assertGreaterEqual(held, 8, "connections held under ulimit -n 18")
            sockets = [socket.create_connection((HOST, port), timeout=30) for _ in range(held)]
            for s in sockets:
                s.sendall(request(port, "/"))
            for s in sockets:
                status, length, body = read_answer(s)
                self.assertEqual((status, length), (200, len(body)), "every connection of the floor is served")
                s.close()
        finally:
            stop(self, proc)

    def test_one_connection_over_the_stated_limit_displaces_the_oldest_waiting_one(self):
        # Partial heads: a connection cut for the newcomer is closed without
        # an answer, one that waits out the exchange time gets 408.
        proc, port, held = start(descriptors=64)
        try:
            waiting = [socket.create_connection((HOST, port), timeout=30) for _ in range(held)]
            for s in waiting:
                s.sendall(b"GET / HTTP/1.1\r\n")
            wait_until(lambda: connections_of(proc.pid) == held, f"the server holding {held}")
            newcomer = socket.create_connection((HOST, port), timeout=30)
            newcomer.sendall(b"GET / HTTP/1.1\r\n")
            self.assertEqual(closed_unanswered(waiting[0]), True, "the oldest waiting connection is closed unanswered")
            self.assertEqual(connections_of(proc.pid), held, "connections held")
            for s in (waiting[1], newcomer):
                s.sendall(f"Host: {HOST}:{port}\r\n\r\n".encode())
                status, length, body = read_answer(s)
                self.assertEqual((status, length), (200, len(body)), "the others are served")
            for s in [*waiting, newcomer]:
                s.close()
        finally:
            stop(self, proc)

    def test_out_of_descriptors_with_none_to_displace_it_waits_without_spinning(self):
        proc, port, _ = start("--overlay", self.folder.name)
        try:
            # Downloads that do not read: their answers are under way and may not be cut.
            busy = [socket.create_connection((HOST, port), timeout=60) for _ in range(4)]
            for s in busy:
                s.sendall(request(port, BIG_PATH))
            wait_until(lambda: connections_of(proc.pid) == len(busy), "the downloads taken")
            time.sleep(0.2)  # their heads read, so they are answering
            open_now = descriptors_of(proc.pid)
            lowest_free = next(fd for fd in range(len(open_now) + 1) if fd not in open_now)
            _, hard = resource.prlimit(proc.pid, resource.RLIMIT_NOFILE)
            resource.prlimit(proc.pid, resource.RLIMIT_NOFILE, (lowest_free, hard))
            queued = [socket.create_connection((HOST, port), timeout=60) for _ in range(8)]
            for s in queued:
                s.sendall(request(port))
            cpu_before = slow_clients.cpu_seconds(proc.pid)
            time.sleep(2.0)
            cpu = slow_clients.cpu_seconds(proc.pid) - cpu_before
            self.assertLess(cpu, 0.5, "processor seconds used in 2 s with no descriptor to accept with")
            resource.prlimit(proc.pid, resource.RLIMIT_NOFILE, (hard, hard))
            for s in busy:
                status, length, body = read_answer(s)
                self.assertEqual((status, length, len(body)), (200, BIG_SIZE, BIG_SIZE), "a download under way")
            for s in queued:
                status, length, body = read_answer(s)
                self.assertEqual((status, length), (200, len(body)), "a connection that waited in the queue")
            for s in [*busy, *queued]:
                s.close()
        finally:
            stop(self, proc)

    def test_a_refusal_reaches_a_client_that_keeps_sending_after_it(self):
        # A head past the limit is refused at once; the client goes on sending
        # the rest of it for a while before it reads. Were the server to close
        # while bytes still come, the client's system would answer them with a
        # reset and drop the refusal it has not read.
        proc, port, _ = start()
        try:
            with socket.create_connection((HOST, port), timeout=30) as s:
                s.sendall(b"GET / HTTP/1.1\r\nX: " + b"a" * (70 * 1024))
                ready = selectors.DefaultSelector()
                ready.register(s, selectors.EVENT_READ)
                self.assertTrue(ready.select(timeout=30), "the refusal came")
                try:
                    for _ in range(8):  # 0.4 s in all: well past a check of deadlines, well within the linger
                        time.sleep(0.05)
                        s.sendall(b"a" * 4096)
                    s.shutdown(socket.SHUT_WR)
                    status, _, _ = read_answer(s)
                except (BrokenPipeError, ConnectionResetError) as e:
                    status = f"{type(e).__name__} before the refusal was read"
                self.assertEqual(status, 431)
        finally:
            stop(self, proc)


if __name__ == "__main__":
    unittest.main()
