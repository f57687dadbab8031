"""Harness of the end-to-end tests: the real launcher on a real X server, against the real
demo servers, driven like a player would.

A Session gives each test its own world and takes all of it down again:

  * Xvfb on a free display (Xvfb picks the number itself, -displayfd), 1280 x 1024 x 24
    logical pixels: with scale=N the screen is N times as wide and high and every GTK
    program of the session draws at N device pixels per logical one (GDK_SCALE=N; with
    live_scale=True the scale is announced by an XSETTINGS manager instead, xsettingsd, and
    set_scale() changes it while the programs run);
    optionally openbox as window manager (window_manager=True) and trayer as tray host
    (tray=True);
  * or, with wayland=True, a headless Wayland session instead: weston on a socket in the
    session's runtime folder (WAYLAND_DISPLAY), with XWayland as its X server (DISPLAY, the
    number weston chose, read from its log) or, with xwayland=False, no X server at all
    (DISPLAY unset). See Session for what can be driven there;
  * the demo web site and interface server (tools/serve_demo.sh) on free loopback ports;
    QELMAR_SITE_URL / QELMAR_API_URL point at them, or at a GatedSite in front of either
    (gated_paths=[...] for the site, gated_api_paths=[...] for the interface server),
    which holds requests for those paths until the test opens the gate and records every
    request it passes on (an empty list of paths holds nothing and only records); or at a
    SwitchableSite (switchable_site="up" or "down"), which the test takes down and brings
    up again;
  * a private HOME with XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR;
  * every program it starts runs in its own process group, which is ended at the close.

Typical use (Python standard library only; run with /usr/bin/python3):

    import harness

    class LoginTest(harness.TestCase):
        def test_something(self):
            s = self.session()                      # closed automatically after the test
            app = s.start_launcher()
            win = harness.wait_login_page(s)        # the login window, its page shown
            s.click(win.x + 100, win.y + 200)
            shot = s.screenshot("clicked")          # also saved as <artifacts>/<test>/NN-clicked.png
            self.assertEqual(shot.pixel(win.x + 5, win.y + 5), (0, 0, 0))
            harness.log_in(s, win, "demo", "demo123")
            app.wait_exit()

Programs are found through the environment that ctest sets (cmake/gui.cmake):
QELMAR_LAUNCHER, QELMAR_PROBE_WINDOW, QELMAR_BROWSER_CHECK, QELMAR_SHAPE_RECTS (a window's
shape as the X server holds it), and QELMAR_E2E_ARTIFACTS (where
screenshots and logs of each test are kept). Without them the harness looks in
build/linux/bin and writes to build/linux/e2e-artifacts.

Waiting: wait_until polls a condition up to a limit and fails with what it waited for. The
limits only bound a hang; nothing measures speed.
"""

import ctypes
import http.client
import json
import http.server
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import xvfb  # noqa: E402  (tests/xvfb.py)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_BIN = os.path.join(ROOT, "build", "linux", "bin")

LOGIN_TITLE = "Qelmar极速登录器"
LOGIN_PATH = "/client/gamecode/somu/skin/as/"
SCREEN = (1280, 1024)


def program(env_name, file_name):
    path = os.environ.get(env_name) or os.path.join(BUILD_BIN, file_name)
    if not os.path.exists(path):
        raise unittest.SkipTest("%s is not built (%s)" % (file_name, path))
    return path


def unused_port():
    """A loopback port that nothing listens on (it was free a moment ago)."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def artifacts_root():
    return os.environ.get("QELMAR_E2E_ARTIFACTS") or os.path.join(
        ROOT, "build", "linux", "e2e-artifacts")


class HarnessError(AssertionError):
    pass


# ---------------------------------------------------------------------------- pictures

class Picture:
    """A screenshot: pixel(x, y) -> (r, g, b) in screen coordinates. A picture of one window
    has the window's place as its origin."""

    def __init__(self, width, height, data, origin=(0, 0)):
        self.width, self.height, self.data = width, height, data
        self.origin = origin

    @classmethod
    def from_ppm(cls, blob, origin=(0, 0)):
        # P6, width, height, maxval, one white space, then the pixels.
        fields = []
        pos = 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise HarnessError("unexpected screenshot format %r" % fields)
        w, h = int(fields[1]), int(fields[2])
        return cls(w, h, blob[pos + 1:pos + 1 + w * h * 3], origin)

    def pixel(self, x, y):
        x, y = x - self.origin[0], y - self.origin[1]
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def read_bmp(path):
    """A 24-bit uncompressed BMP as a Picture (rows top to bottom)."""
    with open(path, "rb") as f:
        blob = f.read()
    offset, = struct.unpack_from("<I", blob, 10)
    w, h, _, bpp, comp = struct.unpack_from("<iiHHI", blob, 18)
    if bpp != 24 or comp != 0:
        raise HarnessError("%s is not a 24-bit BMP" % path)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        row = blob[offset + src * stride: offset + src * stride + w * 3]
        rows.append(bytes(b for i in range(0, len(row), 3)
                          for b in (row[i + 2], row[i + 1], row[i])))
    return Picture(w, abs(h), b"".join(rows))


# ---------------------------------------------------------------------------- windows

class Window:
    """A top-level X window; x, y, width, height as last read (refresh() reads again)."""

    def __init__(self, session, wid):
        self.session, self.id = session, wid
        self.refresh()

    def refresh(self):
        out = self.session.run_x(["xdotool", "getwindowgeometry", "--shell", str(self.id)])
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.x, self.y = int(values["X"]), int(values["Y"])
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])
        return self

    def is_viewable(self):
        try:
            out = self.session.run_x(["xwininfo", "-id", str(self.id)])
        except HarnessError:
            return False  # the window is gone
        return "Map State: IsViewable" in out

    def title(self):
        try:
            return self.session.run_x(["xdotool", "getwindowname", str(self.id)]).strip()
        except HarnessError:
            return None


class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def window_shape(session, window, kind):
    """The rectangles (x, y, width, height) of the window's "bounding" or "input" shape, in
    the window, as the X server holds them (an unshaped window gives its own rectangle)."""
    xlib = ctypes.CDLL("libX11.so.6")
    xext = ctypes.CDLL("libXext.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xext.XShapeGetRectangles.restype = ctypes.POINTER(_XRectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
    display = xlib.XOpenDisplay(session.env["DISPLAY"].encode())
    if not display:
        raise HarnessError("cannot open %s" % session.env["DISPLAY"])
    try:
        count, ordering = ctypes.c_int(), ctypes.c_int()
        rects = xext.XShapeGetRectangles(display, window.id, {"bounding": 0, "input": 2}[kind],
                                         ctypes.byref(count), ctypes.byref(ordering))
        found = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height)
                 for i in range(count.value)]
        if rects:
            xlib.XFree(rects)
        return found
    finally:
        xlib.XCloseDisplay(display)


# ---------------------------------------------------------------------------- processes

class Process:
    """A program started by the session; its output goes to files in the artifacts."""

    def __init__(self, session, name, argv, env, stdin=False):
        self.session, self.name = session, name
        self.out_path = os.path.join(session.artifacts, name + ".out")
        self.err_path = os.path.join(session.artifacts, name + ".err")
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.popen = subprocess.Popen(
            argv, env=env, stdout=self._out, stderr=self._err,
            stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            start_new_session=True)
        session._processes.append(self)

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def output(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def errors(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def lines(self):
        return self.output().splitlines()

    def send(self, line):
        self.popen.stdin.write((line + "\n").encode("utf-8"))
        self.popen.stdin.flush()

    def wait_exit(self, timeout=30):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("%s did not end within %d s" % (self.name, timeout))

    def wait_line(self, pattern, timeout=30, start=0):
        """The first output line from index `start` on that matches the regular expression."""
        found = []

        def seen():
            for line in self.lines()[start:]:
                if re.search(pattern, line):
                    found.append(line)
                    return True
            return False
        self.session.wait_until(seen, "%s to print /%s/" % (self.name, pattern), timeout)
        return found[0]

    def stop(self):
        if self.popen.poll() is None:
            try:
                os.killpg(self.popen.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.popen.wait(5)
            except subprocess.TimeoutExpired:
                pass
        # The group may hold helpers the program started (WebKit's web and network processes).
        try:
            os.killpg(self.popen.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        if self.popen.poll() is None:
            self.popen.wait(5)
        if self.popen.stdin:
            self.popen.stdin.close()
        self._out.close()
        self._err.close()


def process_tree(pid):
    """`pid` and all its descendants that are alive (from /proc), parents first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        # The command name is in parentheses and may hold blanks; the parent follows it.
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        p = todo.pop(0)
        if os.path.exists("/proc/%d" % p):
            tree.append(p)
        todo.extend(sorted(children.get(p, [])))
    return tree


def command_line(pid):
    """The words of a process's command line ([] once it is gone)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [w.decode("utf-8", "replace") for w in f.read().split(b"\0") if w]
    except OSError:
        return []


# ---------------------------------------------------------------------------- gated site

class GatedSite:
    """A loopback proxy in front of the demo site that holds requests for chosen paths until
    the test opens the gate; everything else passes straight through. Every request it
    passes on is kept in `requests` as (method, target, headers), headers as a dict with
    lower-case names, in the order they arrived."""

    def __init__(self, target_url, held_paths):
        self.target = re.match(r"http://([^/:]+):(\d+)", target_url).groups()
        self.held_paths = tuple(held_paths)
        self.gate = threading.Event()
        self.held = threading.Event()   # set once a request waits at the gate
        self.requests = []
        gated = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, fmt, *args):
                pass

            def forward(self):
                gated.requests.append((self.command, self.path,
                                       {k.lower(): v for k, v in self.headers.items()}))
                path = self.path.split("?")[0]
                if path.startswith(gated.held_paths):
                    gated.held.set()
                    gated.gate.wait(120)
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                conn = http.client.HTTPConnection(gated.target[0], int(gated.target[1]), timeout=30)
                headers = {k: v for k, v in self.headers.items() if k.lower() != "connection"}
                conn.request(self.command, self.path, body=body, headers=headers)
                reply = conn.getresponse()
                data = reply.read()
                self.send_response(reply.status, reply.reason)
                for k, v in reply.getheaders():
                    if k.lower() not in ("connection", "transfer-encoding", "content-length"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(data)
                conn.close()

            do_GET = do_POST = do_HEAD = forward

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def open(self):
        self.gate.set()

    def close(self):
        self.gate.set()
        self.server.shutdown()
        self.server.server_close()


# ---------------------------------------------------------------------------- switchable site

class SwitchableSite:
    """A loopback proxy in front of the demo site, on a port of its own, that the test takes
    down and brings up again: while it is down nothing listens on the port and every
    connection is refused, as by a server that is not running. While up it passes every
    request on and keeps it in `requests` as (method, target). Every answer closes its
    connection, so that no connection kept alive outlives a take-down.

    go_down_after(method, path): the site goes down right after it has answered the next such
    request (before the browser can act on the answer)."""

    def __init__(self, target_url, up=True):
        self.target = re.match(r"http://([^/:]+):(\d+)", target_url).groups()
        self.port = unused_port()
        self.url = "http://127.0.0.1:%d" % self.port
        self.requests = []
        self.server = None
        self._after = None
        self._lock = threading.Lock()
        if up:
            self.up()

    def _handler(self):
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, fmt, *args):
                pass

            def forward(self):
                site.requests.append((self.command, self.path))
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                conn = http.client.HTTPConnection(site.target[0], int(site.target[1]),
                                                  timeout=30)
                headers = {k: v for k, v in self.headers.items() if k.lower() != "connection"}
                conn.request(self.command, self.path, body=body, headers=headers)
                reply = conn.getresponse()
                data = reply.read()
                conn.close()
                self.send_response(reply.status, reply.reason)
                for k, v in reply.getheaders():
                    if k.lower() not in ("connection", "transfer-encoding", "content-length"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Connection", "close")
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(data)
                self.wfile.flush()
                self.close_connection = True
                if site._after == (self.command, self.path.split("?")[0]):
                    site._after = None
                    site.down()

            do_GET = do_POST = do_HEAD = forward

        return Handler

    def up(self):
        with self._lock:
            if self.server:
                return
            self.server = http.server.ThreadingHTTPServer(("127.0.0.1", self.port),
                                                          self._handler())
            self.server.daemon_threads = True
            threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def down(self):
        with self._lock:
            server, self.server = self.server, None
        if not server:
            return
        # Refuse at once: a listening socket shut down answers every new connection with a
        # reset, before the serving loop has even noticed.
        try:
            server.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        server.shutdown()
        server.server_close()

    def go_down_after(self, method, path):
        self._after = (method, path)

    def asked_for(self, path):
        """How often a GET for `path` (query left out) was passed on."""
        return sum(1 for m, t in self.requests if m == "GET" and t.split("?")[0] == path)

    def close(self):
        self.down()


# ---------------------------------------------------------------------------- session

class Session:
    """With wayland=True the session is a headless weston (no Xvfb). Headless weston has no
    seat, and that shapes what a test can do in it:
      * no pointer: moving XWayland's pointer brings XWayland down (it dereferences the
        missing seat), so move(), click(), press() and focus() refuse;
      * no keyboard focus: weston's window manager sets the X focus from the Wayland one,
        which never goes anywhere, so keys are sent straight to a window (key() and
        type_text() with window=...). GDK reads such sent key events only as core X events,
        so the session's programs run with GDK_CORE_DEVICE_EVENTS=1;
      * no picture of the screen: XWayland runs rootless and the root window holds nothing;
        shot(window) takes a window's own picture.
    """

    def __init__(self, name, window_manager=False, tray=False, gated_paths=None,
                 gated_api_paths=None, switchable_site=None, artifacts=None, scale=1,
                 live_scale=False, wayland=False, xwayland=True):
        """`artifacts`: the folder for screenshots and logs (default: a fresh folder named
        after the session under the artifacts root). `scale`: device pixels per logical
        pixel; screenshots, window geometry and pointer positions stay in device pixels.
        `wayland`: a headless Wayland session instead of Xvfb, with XWayland unless
        `xwayland` is False."""
        if wayland and (window_manager or tray):
            raise HarnessError("a Wayland session has weston as its window manager and no tray")
        if wayland and scale != 1:
            raise HarnessError("a Wayland session runs at scale 1")
        self.name = name
        self.wayland = wayland
        self.scale = scale
        self.live_scale = live_scale
        self.screen = (SCREEN[0] * scale, SCREEN[1] * scale)
        if artifacts:
            self.artifacts = artifacts
            os.makedirs(self.artifacts, exist_ok=True)
        else:
            self.artifacts = os.path.join(artifacts_root(), name)
            shutil.rmtree(self.artifacts, ignore_errors=True)
            os.makedirs(self.artifacts)
        self._processes = []
        self._closers = []
        self._shots = 0
        try:
            self._start(window_manager, tray, gated_paths, gated_api_paths, switchable_site,
                        xwayland)
        except BaseException:
            self.close()
            raise

    # -- set-up

    def _start(self, window_manager, tray, gated_paths, gated_api_paths, switchable_site,
               xwayland):
        self.home = tempfile.mkdtemp(prefix="qelmar-e2e-home-")
        self._closers.append(lambda: shutil.rmtree(self.home, ignore_errors=True))
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",       # no accessibility bus to look for
            "GTK_A11Y": "none",
        }
        if self.scale != 1 and not self.live_scale:
            self.env["GDK_SCALE"] = str(self.scale)
        for d in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env[d], exist_ok=True)
        if self.wayland:
            self._start_weston(xwayland)
        else:
            self._start_xvfb()
            if self.live_scale:
                self._start_scale_settings()
        self._start_servers()
        if gated_paths is not None:
            self.gated = GatedSite(self.real_site_url, gated_paths)
            self._closers.append(self.gated.close)
            self.env["QELMAR_SITE_URL"] = self.gated.url
        if switchable_site is not None:
            self.switchable = SwitchableSite(self.real_site_url, up=switchable_site == "up")
            self._closers.append(self.switchable.close)
            self.env["QELMAR_SITE_URL"] = self.switchable.url
        if gated_api_paths is not None:
            self.gated_api = GatedSite(self.api_url, gated_api_paths)
            self._closers.append(self.gated_api.close)
            self.env["QELMAR_API_URL"] = self.gated_api.url
        if window_manager:
            self.start("openbox", ["openbox", "--sm-disable"])
            self.wait_until(self._wm_running, "openbox to manage the screen")
        if tray:
            self.start("trayer", ["trayer", "--edge", "bottom", "--align", "right",
                                  "--widthtype", "request", "--height", "24"])

    def _start_xvfb(self):
        err = open(os.path.join(self.artifacts, "xvfb.err"), "wb")
        try:
            self.xvfb, self.display = xvfb.start_xvfb(*self.screen, stderr=err, new_session=True)
        except RuntimeError as e:
            err.close()
            raise HarnessError(str(e))
        self._closers.append(lambda: (self._end_group(self.xvfb), err.close()))
        self.env["DISPLAY"] = self.display

    def _start_scale_settings(self):
        self._settings_path = os.path.join(self.home, "xsettingsd.conf")
        self._write_scale_settings()
        self.xsettings = self.start("xsettingsd", ["xsettingsd", "-c", self._settings_path])
        self.wait_until(lambda: "Took ownership" in self.xsettings.errors(),
                        "xsettingsd to manage the settings")

    def _write_scale_settings(self):
        with open(self._settings_path, "w") as f:
            f.write("Gdk/WindowScalingFactor %d\n" % self.scale)

    def set_scale(self, scale):
        """With live_scale: announces a new scale to the running programs. The screen keeps
        its size."""
        if not self.live_scale:
            raise HarnessError("the session's scale is fixed (GDK_SCALE)")
        self.scale = scale
        self._write_scale_settings()
        loaded = self.xsettings.errors().count("Loaded")
        os.kill(self.xsettings.pid, signal.SIGHUP)
        self.wait_until(lambda: self.xsettings.errors().count("Loaded") > loaded,
                        "xsettingsd to announce scale %d" % scale)

    def _start_weston(self, xwayland):
        log = os.path.join(self.artifacts, "weston.log")
        socket_name = "wayland-qelmar"
        argv = ["weston", "--backend=headless-backend.so", "--socket=" + socket_name,
                "--width=%d" % SCREEN[0], "--height=%d" % SCREEN[1], "--idle-time=0",
                "--no-config", "--log=" + log]
        if xwayland:
            argv.append("--xwayland")
        weston = self.start("weston", argv)

        def started():
            if not weston.running():
                raise HarnessError("weston ended: %s" % weston.errors())
            return os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], socket_name))
        self.wait_until(started, "weston's socket")
        if xwayland:
            # weston names the display as soon as it listens there; XWayland itself starts
            # with the first X client.
            def named():
                started()
                try:
                    with open(log, encoding="utf-8", errors="replace") as f:
                        m = re.search(r"xserver listening on display (:\d+)", f.read())
                except FileNotFoundError:
                    return None
                return m and m.group(1)
            self.env["DISPLAY"] = self.wait_until(named, "XWayland's display number")
        self.env["WAYLAND_DISPLAY"] = socket_name
        self.env["GDK_CORE_DEVICE_EVENTS"] = "1"

    def _start_servers(self):
        self.pidfile = os.path.join(self.home, "demo.pids")
        logdir = os.path.join(self.artifacts, "demo-logs")
        out = subprocess.run(
            ["bash", os.path.join(ROOT, "tools", "serve_demo.sh"), "--site-port", "0",
             "--api-port", "0", "--pidfile", self.pidfile, "--logdir", logdir],
            env=dict(self.env), capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise HarnessError("demo servers did not start: %s" % out.stderr)
        self._closers.append(self._stop_servers)
        urls = dict(line.split("=", 1) for line in out.stdout.splitlines() if "=" in line)
        self.real_site_url = urls["QELMAR_SITE_URL"]
        self.api_url = urls["QELMAR_API_URL"]
        self.env["QELMAR_SITE_URL"] = self.real_site_url
        self.env["QELMAR_API_URL"] = self.api_url
        self.site_log_path = os.path.join(logdir, "site.log")
        self.api_log_path = os.path.join(logdir, "api.log")

    def _stop_servers(self):
        subprocess.run(["bash", os.path.join(ROOT, "tools", "serve_demo.sh"), "--stop",
                        "--pidfile", self.pidfile], capture_output=True, timeout=30)

    def _wm_running(self):
        # openbox names itself first and publishes its desktops and work area a moment
        # later; a dock (trayer) started in between finds no work area and never shows.
        out = self.run_x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"],
                         check=False)
        return "window id" in out and "_NET_WORKAREA(CARDINAL) =" in out

    @staticmethod
    def _end_group(popen):
        if popen.poll() is None:
            try:
                os.killpg(popen.pid, signal.SIGTERM)
                popen.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(popen.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        if popen.poll() is None:
            popen.wait(5)

    # -- tear-down

    def close(self):
        for p in reversed(self._processes):
            p.stop()
        self._processes.clear()
        for closer in reversed(self._closers):
            try:
                closer()
            except Exception as e:  # keep closing the rest
                sys.stderr.write("harness: clean-up step failed: %s\n" % e)
        self._closers.clear()

    # -- programs

    @property
    def site_url(self):
        return self.env["QELMAR_SITE_URL"]

    def start(self, name, argv, env=None, stdin=False):
        full = dict(self.env)
        full.update(env or {})
        return Process(self, name, argv, full, stdin=stdin)

    def start_launcher(self, args=(), env=None, name="qelmar"):
        return self.start(name, [program("QELMAR_LAUNCHER", "qelmar")] + list(args), env)

    def start_probe(self, colour="ff00ff", rect=None):
        """A window of one colour below everything, reporting presses (see probe_window.c)."""
        argv = [program("QELMAR_PROBE_WINDOW", "qelmar_probe_window"), colour]
        if rect:
            argv += [str(v) for v in rect]
        probe = self.start("probe", argv)
        probe.wait_line("^ready$")
        return probe

    def run_x(self, argv, check=True, timeout=30):
        out = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                             timeout=timeout)
        if check and out.returncode != 0:
            raise HarnessError("%s failed: %s" % (" ".join(argv), out.stderr.strip()))
        return out.stdout

    # -- waiting

    def wait_until(self, condition, what, timeout=30, interval=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                try:
                    self.screenshot("timeout")
                except Exception:
                    pass
                raise HarnessError("gave up waiting for %s (after %d s)" % (what, timeout))
            time.sleep(interval)

    # -- windows

    def windows(self, title):
        """Viewable top-level windows whose title is exactly `title`."""
        out = self.run_x(["xdotool", "search", "--onlyvisible", "--name",
                          "^%s$" % re.escape(title)], check=False)
        found = []
        for wid in out.split():
            try:
                w = Window(self, int(wid))
            except HarnessError:
                continue
            if w.title() == title:
                found.append(w)
        return found

    def find_window(self, title, timeout=30):
        return self.wait_until(lambda: (self.windows(title) or [None])[0],
                               "a window titled %r" % title, timeout)

    def wait_active(self, window, timeout=30):
        """With a window manager: waits until it has made `window` the active one."""
        def active():
            out = self.run_x(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
            m = re.search(r"window id # (0x[0-9a-f]+)", out)
            return m and int(m.group(1), 16) == window.id
        self.wait_until(active, "window %d to be active" % window.id, timeout)

    def wait_window_gone(self, window, timeout=30):
        self.wait_until(lambda: not window.is_viewable(), "window %d to go" % window.id, timeout)

    # -- input

    def _no_pointer(self, what):
        if self.wayland:
            raise HarnessError("%s: the headless Wayland session has no pointer" % what)

    def pointer(self):
        """Where the pointer is, in screen coordinates."""
        out = self.run_x(["xdotool", "getmouselocation", "--shell"])
        where = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(where["X"]), int(where["Y"])

    def move(self, x, y):
        self._no_pointer("move")
        # --sync waits for the pointer to move; one already on (x, y) never does, and
        # xdotool would only give up after many seconds.
        if self.pointer() == (x, y):
            return
        self.run_x(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y, button=1):
        self._no_pointer("click")
        self.move(x, y)
        self.run_x(["xdotool", "click", str(button)])

    def press(self, x, y, button=1):
        self._no_pointer("press")
        self.move(x, y)
        self.run_x(["xdotool", "mousedown", str(button)])

    def release(self, button=1):
        self.run_x(["xdotool", "mouseup", str(button)])

    def focus(self, window):
        self._no_pointer("focus")
        self.run_x(["xdotool", "windowfocus", "--sync", str(window.id)])

    def _keys_to(self, window):
        """xdotool's words that aim keys at `window`: sent to it in a Wayland session (see
        Session), through the X focus otherwise."""
        if not self.wayland:
            return []
        if window is None:
            raise HarnessError("keys in a Wayland session go to a window: name it")
        return ["--window", str(window.id)]

    def key(self, *keys, window=None):
        self.run_x(["xdotool", "key", "--delay", "40"] + self._keys_to(window) + list(keys))

    def type_text(self, text, window=None):
        self.run_x(["xdotool", "type", "--delay", "40"] + self._keys_to(window) + [text])

    # -- screen

    def screenshot(self, name=None):
        """The whole screen; with a name it is also saved as a numbered PNG in the artifacts."""
        if self.wayland:
            raise HarnessError("a Wayland session has no picture of its screen: shot(window)")
        return self._grab("root", (0, 0), name)

    def shot(self, window, name=None):
        """What `window` shows, in screen coordinates (pixel(window.x + x, window.y + y)):
        the window's own picture in a Wayland session, the whole screen on Xvfb."""
        if not self.wayland:
            return self.screenshot(name)
        return self._grab(str(window.id), (window.x, window.y), name)

    def _grab(self, which, origin, name):
        out = subprocess.run(["import", "-window", which, "-depth", "8", "ppm:-"],
                             env=self.env, capture_output=True, timeout=60)
        if not out.stdout:
            raise HarnessError("no picture of window %s: %s" % (which, out.stderr.decode(
                "utf-8", "replace").strip()))
        shot = Picture.from_ppm(out.stdout, origin)
        if name:
            self._shots += 1
            path = os.path.join(self.artifacts, "%02d-%s.png" % (self._shots, name))
            subprocess.run(["convert", "ppm:-", path], input=out.stdout, timeout=60)
        return shot

    # -- the demo site

    def api_requests(self, kind=None):
        """What the interface server was asked ("check" or "download" entries)."""
        conn = http.client.HTTPConnection(*re.match(r"http://([^/:]+):(\d+)",
                                                    self.api_url).groups(), timeout=30)
        conn.request("GET", "/_control/requests")
        entries = json.loads(conn.getresponse().read().decode("utf-8"))
        conn.close()
        return [e for e in entries if kind is None or e.get("kind") == kind]

    def site_log(self):
        try:
            with open(self.site_log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


# ---------------------------------------------------------------------------- the login window

LOGIN_BACKGROUND = os.path.join(ROOT, "res", "images", "129.bmp")
PAGE_RECT = (0, 21, 660, 381)  # left, top, right, bottom in the window
_background = None


def login_background():
    """Bitmap 129, the login window's background, as a Picture."""
    global _background
    if _background is None:
        _background = read_bmp(LOGIN_BACKGROUND)
    return _background


def at(win, x, y):
    """The screen point of the window's logical point (x, y): the top-left device pixel of
    its block at the session's scale."""
    scale = win.session.scale
    return win.x + x * scale, win.y + y * scale


def page_shown(shot, win):
    """True when the page covers the login window's page rectangle: most points of a grid
    there differ from the background picture (which shows while the page is hidden)."""
    bg = login_background()
    points = [(x, y) for x in range(20, 660, 64) for y in range(40, 370, 55)]
    same = sum(1 for x, y in points if shot.pixel(*at(win, x, y)) == bg.pixel(x, y))
    return same * 5 < len(points)


def background_showing(shot, win):
    """True when the page rectangle shows the background picture unchanged."""
    bg = login_background()
    points = [(x, y) for x in range(20, 660, 64) for y in range(40, 370, 55)]
    return all(shot.pixel(*at(win, x, y)) == bg.pixel(x, y) for x, y in points)


# A point of the demo login page's account field border, in the window, where the field
# draws its blue focus ring once the page has the keyboard.
ACCOUNT_RING = (500, 99)


def account_field_focused(shot, win):
    r, g, b = shot.pixel(*at(win, *ACCOUNT_RING))
    return b > 150 and b > r + 80 and b > g + 40


def wait_login_page(session, timeout=60, focus=True):
    """The login window once its page shows. With `focus` (the demo login page): the window
    also has the keyboard and the page shows the account field focused, so that typing
    reaches the field (keys sent the very moment a page first appears can be lost)."""
    win = session.find_window(LOGIN_TITLE, timeout)
    session.wait_until(lambda: page_shown(session.shot(win.refresh()), win),
                       "the login page to show", timeout)
    if focus and not session.wayland:
        session.move(*at(win, 200, 200))
        session.focus(win)
        session.wait_until(lambda: account_field_focused(session.screenshot(), win),
                           "the account field to have the keyboard", timeout)
    return win


def data_folder(session):
    """The launcher's data folder in the session's private home."""
    return os.path.join(session.env["XDG_DATA_HOME"], "plenk", "somu")


# The inside of the demo login page's account field, in the window.
ACCOUNT_FIELD = (402, 104, 610, 124)


def log_in(session, win, account, password):
    """Types into the demo login form (the account field has the focus: wait_login_page)
    and sends it. In a Wayland session the keys go to the window, and the account is seen
    in its field before the rest follows: nothing else there tells when the page takes keys."""
    if not session.wayland:
        session.type_text(account)
        session.key("Tab")
        session.type_text(password)
        session.key("Return")
        return
    left, top, right, bottom = ACCOUNT_FIELD
    field = [(win.x + x, win.y + y) for x in range(left, right, 3) for y in range(top, bottom, 2)]
    before = session.shot(win)
    session.type_text(account, window=win)
    session.wait_until(lambda: (lambda shot: any(shot.pixel(*p) != before.pixel(*p)
                                                 for p in field))(session.shot(win)),
                       "the account to show in its field")
    session.key("Tab", window=win)
    session.type_text(password, window=win)
    session.key("Return", window=win)


# ---------------------------------------------------------------------------- the error page

# The launcher's own page for a page that did not load: dark red like the skin, and a button
# whose face is the skin's button red, a colour found nowhere else on it.
ERROR_PAGE_BUTTON = (172, 27, 19)


def colour_box(shot, colour, box):
    """The bounds (left, top, right, bottom) of the pixels of exactly `colour` inside `box`
    (left, top, width, height) of a screenshot, or None when there are none."""
    left, top, width, height = box
    pattern = re.compile(b"(?=" + re.escape(bytes(colour)) + b")")  # overlapping matches
    found = None
    for y in range(max(top, 0), min(top + height, shot.height)):
        row = y * shot.width * 3
        start, end = row + max(left, 0) * 3, row + min(left + width, shot.width) * 3
        xs = [(m.start() - row) // 3 for m in pattern.finditer(shot.data, start, end)
              if (m.start() - row) % 3 == 0]
        if xs:
            l, r = min(xs), max(xs) + 1
            found = (l, y, r, y + 1) if not found else (
                min(found[0], l), found[1], max(found[2], r), y + 1)
    return found


def error_page_button(shot, box):
    """Middle of the error page's retry button when the page shows inside `box` (left, top,
    width, height), else None."""
    face = colour_box(shot, ERROR_PAGE_BUTTON, box)
    if not face or face[2] - face[0] < 60 or face[3] - face[1] < 20:
        return None
    return (face[0] + face[2]) // 2, (face[1] + face[3]) // 2


def dark_red(pixel):
    r, g, b = pixel
    return 45 <= r <= 170 and g < 45 and b < 45


# ---------------------------------------------------------------------------- tests

class TestCase(unittest.TestCase):
    """unittest.TestCase with session(): a Session named after the test, closed after it."""

    def session(self, part=None, **options):
        """`part` tells apart several sessions of one test (their artifact folders)."""
        name = self.id().split(".", 1)[-1].replace(".", "-")
        s = Session(name + ("-" + part if part else ""), **options)
        self.addCleanup(s.close)
        return s


def main():
    unittest.main(verbosity=2)
