"""Runs the desktop host under a private Xvfb and session bus, with scratch
HOME/XDG folders, and looks at its window through Xlib."""

import ctypes
import fcntl
import http.server
import json
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

from Xlib import X, XK, Xatom, display as xdisplay, error as xerror, protocol
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
BUS_CONFIG = os.path.join(HERE, "session-bus.conf")
TITLE = "Vexa Zuzorev"
# The fixture pages report to this loopback port. Each host test has a
# loopback of its own where the system allows it, so tests side by side all
# have the port; elsewhere the port's users take turns through a file lock.
REPORT_PORT = 47631
PORT_LOCK = os.path.join(tempfile.gettempdir(), f"vexa-report-port-{REPORT_PORT}.lock")
# The same server over https, as the web's download addresses are; the fixture
# host trusts its certificate (VEXA_TEST_CERTIFICATE) and no other.
SECURE_PORT = 47632

CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)
_start_net = None  # the network namespace the process started in, once it has left it


def own_loopback():
    """Moves this process, and what it starts from then on, to a network
    namespace of its own with the loopback up, once; False where not allowed."""
    global _start_net
    if _start_net is not None:
        return True
    start = os.open("/proc/self/ns/net", os.O_RDONLY)
    if _libc.unshare(CLONE_NEWNET) != 0:
        os.close(start)
        return False
    _start_net = start
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH22x", b"lo", 0)
        flags = struct.unpack("16sH22x", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH22x", b"lo", flags | iff_up))
    return True


def _in_start_net():
    """In a child before exec: back to the network namespace the process started in.
    Xvfb picks a free display number by trying its sockets, and abstract socket
    names are per namespace: X servers in two namespaces could take one number."""
    if _start_net is not None:
        _libc.setns(_start_net, CLONE_NEWNET)


class Xvfb:
    """An X server on a free display number, 1600x1000 unless told, optionally with openbox."""

    def __init__(self, window_manager=False, size=(1600, 1000)):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stderr=subprocess.DEVNULL, preexec_fn=_in_start_net)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.x = xdisplay.Display(self.name)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env={**os.environ, "DISPLAY": self.name},
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: self._wm_running(), 10, "openbox to start")

    def _wm_running(self):
        root = self.x.screen().root
        prop = root.get_full_property(self.x.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
        return prop is not None

    def close(self):
        for proc in (self.wm, self.proc):
            if proc and proc.poll() is None:
                proc.terminate()
                proc.wait(10)

    # Windows -------------------------------------------------------------
    def windows(self, title=TITLE, pid=None):
        """Client windows titled `title` (mapped or not), optionally of one process."""
        found = []
        net_name = self.x.intern_atom("_NET_WM_NAME")
        net_pid = self.x.intern_atom("_NET_WM_PID")
        utf8 = self.x.intern_atom("UTF8_STRING")

        def walk(win):
            try:
                prop = win.get_full_property(net_name, utf8)
                name = prop.value.decode() if prop else win.get_wm_name()
                if name == title:
                    if pid is None:
                        found.append(win)
                    else:
                        p = win.get_full_property(net_pid, Xatom.CARDINAL)
                        if p and p.value[0] == pid:
                            found.append(win)
                for child in win.query_tree().children:
                    walk(child)
            except Exception:  # a window that went away while we looked
                pass

        walk(self.x.screen().root)
        return found

    def window(self, title=TITLE, timeout=20, pid=None):
        """The first mapped window titled `title`."""
        result = []

        def look():
            result[:] = [w for w in self.windows(title, pid) if self.viewable(w)]
            return result

        wait_for(look, timeout, f"a window titled {title!r}")
        return result[0]

    def viewable(self, win):
        try:
            return win.get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def toplevels(self, pid):
        """Every mapped client window of process `pid`."""
        net_pid = self.x.intern_atom("_NET_WM_PID")
        found = []

        def walk(win):
            try:
                p = win.get_full_property(net_pid, Xatom.CARDINAL)
                if p and p.value[0] == pid and win.get_attributes().map_state == X.IsViewable:
                    found.append(win)
                for child in win.query_tree().children:
                    walk(child)
            except Exception:
                pass

        walk(self.x.screen().root)
        return found

    def size(self, win):
        geometry = win.get_geometry()
        return geometry.width, geometry.height

    def capture(self, win):
        """The window's pixels as (width, height, bytes in BGRX order)."""
        width, height = self.size(win)
        try:
            image = win.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        except xerror.BadMatch:  # not mapped yet
            return width, height, b""
        return width, height, image.data

    def save_png(self, win, path):
        from PIL import Image
        width, height, data = self.capture(win)
        Image.frombytes("RGB", (width, height), bytes(data), "raw", "BGRX").save(path)

    def send_close(self, win):
        """A polite close request: WM_PROTOCOLS / WM_DELETE_WINDOW."""
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def click(self, win, x, y):
        """A left click at (x, y) inside `win`, through XTEST."""
        origin = win.translate_coords(self.x.screen().root, 0, 0)
        xtest.fake_input(self.x, X.MotionNotify, x=x - origin.x, y=y - origin.y)
        self.x.sync()
        time.sleep(0.1)
        xtest.fake_input(self.x, X.ButtonPress, 1)
        xtest.fake_input(self.x, X.ButtonRelease, 1)
        self.x.sync()

    def key(self, name, modifiers=()):
        """Presses and releases a key through XTEST, as a keyboard would."""
        codes = [self.x.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        for c in codes:
            xtest.fake_input(self.x, X.KeyPress, c)
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, c)
        self.x.sync()


def distinct_colours(capture, step=97):
    """How many pixel values a sparse sample of a capture holds."""
    _, _, data = capture
    data = bytes(data)
    return len({data[i:i + 3] for i in range(0, len(data) - 3, 4 * step)})


def test_certificate(folder):
    """A throw-away certificate and key for 127.0.0.1 in `folder`: their paths."""
    cert, key = os.path.join(folder, "loopback.crt"), os.path.join(folder, "loopback.key")
    if not os.path.exists(cert):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
    return cert, key


class Scratch:
    """Scratch HOME and XDG folders, removed on close."""

    def __init__(self, path=None):
        self.owned = path is None
        self.root = path or tempfile.mkdtemp(prefix="vexa-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        for d in (self.home, self.runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    def env(self, display, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND_"))}
        env.update({
            "DISPLAY": display.name,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "GSETTINGS_BACKEND": "keyfile",
            "VEXA_TEST_CERTIFICATE": test_certificate(self.root)[0],
        })
        env.update(extra or {})
        return env

    def close(self):
        if self.owned:
            shutil.rmtree(self.root, ignore_errors=True)


class SessionBus:
    """A private session bus that several hosts share, as one desktop session's
    programs do; its address is `address`."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--config-file", BUS_CONFIG, "--nofork", f"--print-address={write_fd}"],
            pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            self.address = pipe.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class App:
    """The host under its own session bus, or on the bus at address `bus`;
    `command` starts it where the executable alone does not (another system's
    root, for one)."""

    def __init__(self, exe, display, scratch, extra_env=None, command=None, bus=None):
        # Output goes to files: WebKit's processes inherit them and may outlive the host.
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.started = time.monotonic()
        if bus is None:
            argv = ["dbus-run-session", "--config-file", BUS_CONFIG, "--", *(command or [exe])]
        else:
            argv = command or [exe]
            extra_env = {**(extra_env or {}), "DBUS_SESSION_BUS_ADDRESS": bus}
        self.proc = subprocess.Popen(argv, env=scratch.env(display, extra_env), stdout=self.out,
                                     stderr=self.err, start_new_session=True)
        self.exe = exe

    def host_pid(self, timeout=10):
        """The pid of the host itself (dbus-run-session's child, or the process started)."""
        found = []

        def look():
            for pid in [self.proc.pid, *descendants(self.proc.pid)]:
                try:
                    if os.readlink(f"/proc/{pid}/exe") == os.path.realpath(self.exe):
                        found.append(pid)
                        return True
                except OSError:
                    pass
            return False

        wait_for(look, timeout, "the host process")
        return found[0]

    def wait(self, timeout):
        """Exit code of the session (the host's own code), stdout, stderr."""
        code = self.proc.wait(timeout)
        return code, self.output(self.out), self.output(self.err)

    @staticmethod
    def output(file):
        file.seek(0)
        return file.read().decode(errors="replace")

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)
        self.out.close()
        self.err.close()


def read(path):
    """The bytes of `path`, or None while it does not exist."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def alive(pid):
    """True while `pid` runs (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def command_name(pid):
    """The process's command name (at most 15 characters), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def descendants(pid):
    """Every process below `pid`, by parent links in /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    result, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            result.append(child)
            todo.append(child)
    return result


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


# A foreign page: what a navigation away from the game lands on.
AWAY_PAGE = """<!doctype html><body style="background:#c02020"><script>
fetch('/report/away', { method: 'POST', body: JSON.stringify({
  origin: location.origin, ipc: typeof window.ipc, frozen: Object.isFrozen(window.ipc) }) });
</script></body>"""


# A foreign page that starts downloads of its own, a link's and then a navigation's (each
# once the one before has been sent, since a new navigation would cancel it), and goes back
# to the game (a page on the web cannot open a vexa address itself). A host that refuses the
# link's download as it starts may do so before its request is sent, so that one is waited
# for a few seconds at most.
FOREIGN_DOWNLOAD_PAGE = """<!doctype html><body><script>
// A navigation that turns into a download stops the page's requests under way: asked again.
const sent = async (name, patienceMs = Infinity) => {
  const until = Date.now() + patienceMs;
  while (!(await fetch('/sent/' + name).then((r) => r.ok, () => false)) && Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
};
(async () => {
  await fetch('/report/foreign', { method: 'POST', body: JSON.stringify({ origin: location.origin }) });
  const link = document.createElement('a');
  link.href = '/file/linked.desktop';
  link.download = 'linked.desktop';
  document.body.append(link);
  link.click();
  await sent('linked.desktop', 3000);
  location.href = '/file/foreign.desktop';
  await sent('foreign.desktop');
  history.back();
})();
</script></body>"""


def tls_context(certificate):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*certificate)
    return context


class ReportServer:
    """The loopback server the fixture pages talk to, over http and over https
    (SECURE_PORT): GET /scenario tells a page what to do, POST /report/<name>
    records what it saw, GET /file/<name> serves a download under that name,
    GET /redirect/<name> answers 302 to it, GET /sent/<name> answers 200 once
    it has been sent (or the client hung up on it), GET /away and /foreign are
    foreign pages."""

    def __init__(self, scenario, certificate):
        self.scenario = scenario
        self.reports = {}
        self.served = []  # names of the downloads sent, in order
        self.lock = threading.Condition()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _head(self, code, extra=()):
                self.send_response(code)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                for k, v in extra:
                    self.send_header(k, v)

            def do_OPTIONS(self):
                self._head(204)
                self.end_headers()

            def do_GET(self):
                if self.path == "/scenario":
                    body = server.scenario.encode()
                    self._head(200, [("Content-Type", "text/plain"), ("Content-Length", str(len(body)))])
                    self.end_headers()
                    self.wfile.write(body)
                elif self.path in ("/away", "/foreign"):
                    body = (AWAY_PAGE if self.path == "/away" else FOREIGN_DOWNLOAD_PAGE).encode()
                    self._head(200, [("Content-Type", "text/html"), ("Content-Length", str(len(body)))])
                    self.end_headers()
                    self.wfile.write(body)
                elif self.path.startswith("/redirect/"):
                    self._head(302, [("Location", "/file/" + self.path[len("/redirect/"):]), ("Content-Length", "0")])
                    self.end_headers()
                elif self.path.startswith("/file/"):
                    body = b"vexa download payload\n"
                    name = urllib.parse.unquote(self.path[len("/file/"):])
                    self._head(200, [("Content-Type", "application/octet-stream"),
                                     ("Content-Disposition", "attachment; filename*=UTF-8''" + urllib.parse.quote(name, safe="")),
                                     ("Content-Length", str(len(body)))])
                    self.end_headers()
                    try:
                        self.wfile.write(body)
                    except (BrokenPipeError, ConnectionResetError):
                        pass  # a host that refuses the download hangs up once it has the head
                    with server.lock:
                        server.served.append(name)
                        server.lock.notify_all()
                elif self.path.startswith("/sent/"):
                    with server.lock:
                        sent = self.path[len("/sent/"):] in server.served
                    self._head(200 if sent else 404, [("Content-Length", "0")])
                    self.end_headers()
                else:
                    self._head(404, [("Content-Length", "0")])
                    self.end_headers()

            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                data = self.rfile.read(length)
                name = self.path.rsplit("/", 1)[-1]
                self._head(204)
                self.end_headers()
                with server.lock:
                    server.reports[name] = json.loads(data or b"null")
                    server.lock.notify_all()

        self.turn = None
        if _start_net is None:
            # Read-only: the file may be another user's, and flock needs no more.
            self.turn = os.open(PORT_LOCK, os.O_RDONLY | os.O_CREAT, 0o644)
            fcntl.flock(self.turn, fcntl.LOCK_EX)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", REPORT_PORT), Handler)
        self.secure = http.server.ThreadingHTTPServer(("127.0.0.1", SECURE_PORT), Handler)
        self.secure.socket = tls_context(certificate).wrap_socket(self.secure.socket, server_side=True)
        for httpd in (self.httpd, self.secure):
            threading.Thread(target=httpd.serve_forever, daemon=True).start()

    def report(self, name, timeout=20):
        with self.lock:
            if not self.lock.wait_for(lambda: name in self.reports, timeout):
                raise AssertionError(f"the page sent no {name!r} report within {timeout} s")
            return self.reports[name]

    def download_sent(self, name, timeout=20):
        """Waits until the download `name` has been sent in full, or the client hung up on it."""
        with self.lock:
            if not self.lock.wait_for(lambda: name in self.served, timeout):
                raise AssertionError(f"no download {name!r} was asked for within {timeout} s")

    def close(self):
        for httpd in (self.httpd, self.secure):
            httpd.shutdown()
            httpd.server_close()
        if self.turn is not None:
            os.close(self.turn)
            self.turn = None


class HostTest(unittest.TestCase):
    """One X server and one scratch HOME per test; apps are killed afterwards."""

    window_manager = False

    @classmethod
    def setUpClass(cls):
        own_loopback()

    def setUp(self):
        self.display = Xvfb(self.window_manager)
        self.addCleanup(self.display.close)
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)
        self.server = None

    def launch(self, fixture=False, env=None, bus=None):
        exe = os.environ["VEXA_HOST_FIXTURE" if fixture else "VEXA_HOST"]
        app = App(exe, self.display, self.scratch, env, bus=bus)
        self.addCleanup(app.kill)
        return app

    def session_bus(self):
        """A session bus for this test's hosts to share."""
        bus = SessionBus()
        self.addCleanup(bus.close)
        return bus.address

    def serve(self, scenario):
        self.server = ReportServer(scenario, test_certificate(self.scratch.root))
        self.addCleanup(self.server.close)
        return self.server

    def wait_painted(self, win, timeout=30):
        """Waits until the page has painted into `win` (the host is running by then)."""
        wait_for(lambda: distinct_colours(self.display.capture(win)) > 40, timeout, "the page to paint")

    def launch_until_closed(self, scenario, report, env=None):
        """One launch of the fixture running `scenario`, ended by a clean exit
        once the page has sent `report`; returns that report."""
        server = self.serve(scenario)
        app = self.launch(fixture=True, env=env)
        win = self.display.window(timeout=30)
        seen = server.report(report, timeout=30)
        host = app.host_pid()
        session = descendants(app.proc.pid)
        self.close_and_expect_exit(app, win)
        # WebKit's processes end once the host has; the files are theirs until then.
        wait_for(lambda: not any(alive(pid) for pid in session if pid != host), 30, "WebKit's processes to end")
        server.close()
        return seen

    def close_and_expect_exit(self, app, win):
        """Sends a close request; the host must exit 0 (how soon is the launch
        benchmark's figure, not a test's bound)."""
        host = app.host_pid()
        self.display.send_close(win)
        wait_for(lambda: not alive(host), 30, "the host to exit")
        code, _, err = app.wait(timeout=30)
        self.assertEqual(code, 0, err)
        return err
