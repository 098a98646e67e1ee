"""Slow and idle clients against vexa-serve on 127.0.0.1, with a legitimate
client beside them: what the survival test asserts on and the benchmark
prints. Bounded in count and time; it stops by itself."""

import multiprocessing
import os
import resource
import selectors
import socket
import subprocess
import time

HOST = "127.0.0.1"  # loopback only: the attack never leaves the machine
MAX_CONNECTIONS = 5000
MAX_SECONDS = 120
# A slow client opens with a partial head and adds a header line this often,
# never ending the head (as slowhttptest -H does).
DRIP_SECONDS = 1.0
# How often the legitimate client asks for the page, and how long it waits at most.
LEGIT_INTERVAL = 0.05
LEGIT_TIMEOUT = 30.0
OPENING = f"GET / HTTP/1.1\r\nHost: {HOST}\r\n".encode()


def start_server(exe):
    """Starts `exe --port 0` and gives the process and its port."""
    proc = subprocess.Popen([exe, "--port", "0"], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    return proc, int(line.rsplit(":", 1)[1].strip("/\n"))


def raise_descriptor_limit(needed):
    """Lets this process hold `needed` sockets where the hard limit allows."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < needed:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(needed, hard), hard))


def cpu_seconds(pid):
    """User and system time the process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def get_page(port, path="/"):
    """Asks for `path` on one connection; gives the status (or what came in its place) and
    whether the body came whole."""
    with socket.create_connection((HOST, port), timeout=LEGIT_TIMEOUT) as s:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: {HOST}:{port}\r\n\r\n".encode())
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = lines[0].split(" ")
    if len(status) < 2 or not status[1].isdigit():
        return f"no status line: {data[:40]!r}", False
    length = next((l.split(":", 1)[1].strip() for l in lines[1:] if l.lower().startswith("content-length:")), "")
    return int(status[1]), length.isdigit() and len(body) == int(length)


def _legit(port, stop, sink):
    """Asks for the page every LEGIT_INTERVAL until `stop`; sends back (latency s, status or error, complete)."""
    time.sleep(1.0)  # once the attack is in place
    answers = []
    while time.monotonic() < stop:
        start = time.monotonic()
        try:
            status, complete = get_page(port)
            answers.append((time.monotonic() - start, status, complete))
        except OSError as e:
            answers.append((time.monotonic() - start, type(e).__name__, False))
        time.sleep(LEGIT_INTERVAL)
    sink.send(answers)


class Attack:
    """`slow` connections that drip a head that never ends and `idle` ones
    that send nothing, each opened again when the server ends it, for
    `seconds`; a legitimate client asks for the page meanwhile."""

    def __init__(self, server, port, slow, idle=0, seconds=10.0):
        if slow + idle > MAX_CONNECTIONS or seconds > MAX_SECONDS:
            raise ValueError(f"at most {MAX_CONNECTIONS} connections for {MAX_SECONDS} s")
        self.server, self.port, self.slow, self.idle, self.seconds = server, port, slow, idle, seconds
        self.baseline = self._server_descriptors()
        self.held = []  # (time, connections the server holds open), sampled
        self.ended = {"408": 0, "closed": 0, "reset": 0, "other": 0}  # how the server ended attack connections
        self.refused = 0  # attack connections the server did not take
        self.legit = []  # (latency s, status or error text, body complete)

    def run(self):
        raise_descriptor_limit(self.slow + self.idle + 64)
        stop = time.monotonic() + self.seconds
        # The legitimate client in a process of its own, so the attack's loop never delays it.
        results, sink = multiprocessing.get_context("fork").Pipe(duplex=False)
        legit = multiprocessing.get_context("fork").Process(target=_legit, args=(self.port, stop, sink))
        legit.start()
        sink.close()
        self._attack(stop)
        self.legit = results.recv()
        legit.join()
        return self

    def _open(self, sel, dripping):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect_ex((HOST, self.port))
            sel.register(s, selectors.EVENT_READ, {"dripping": dripping, "next": 0.0, "started": False})
        except OSError:
            self.refused += 1
            s.close()

    def _attack(self, stop):
        sel = selectors.DefaultSelector()
        for i in range(self.slow + self.idle):
            self._open(sel, i < self.slow)
        next_sample = 0.0
        while (now := time.monotonic()) < stop:
            for key, _ in sel.select(timeout=0.05):
                self._ended(sel, key)
            for key in list(sel.get_map().values()):
                state = key.data
                if state["dripping"] and now >= state["next"]:
                    try:
                        key.fileobj.send(b"X-Slow: 1\r\n" if state["started"] else OPENING)
                    except BlockingIOError:
                        continue  # still connecting, or the buffer is full; the next round sends
                    except OSError:
                        self._ended(sel, key)
                        continue
                    state["started"] = True
                    state["next"] = now + DRIP_SECONDS
            if now >= next_sample:
                self.held.append((now, self._server_descriptors() - self.baseline))
                next_sample = now + 0.1
        for key in list(sel.get_map().values()):
            sel.unregister(key.fileobj)
            key.fileobj.close()

    def _server_descriptors(self):
        try:
            return len(os.listdir(f"/proc/{self.server.pid}/fd"))
        except OSError:
            return 0  # the server is gone

    def _ended(self, sel, key):
        """Counts how the server ended an attack connection and opens another in its place."""
        s = key.fileobj
        try:
            data = s.recv(4096)
            how = "408" if data.startswith(b"HTTP/1.1 408 ") else "closed" if not data else "other"
        except BlockingIOError:
            return
        except ConnectionResetError:
            how = "reset"
        except OSError:
            how = "other"
        self.ended[how] += 1
        sel.unregister(s)
        s.close()
        self._open(sel, key.data["dripping"])

    def steady_held(self):
        """The fewest and the most connections the server held open at once, after the first second."""
        counts = [n for t, n in self.held if t >= self.held[0][0] + 1.0] or [0]
        return min(counts), max(counts)
