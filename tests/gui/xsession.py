"""A private X server for the view tests: Xvfb (optionally with openbox), xdotool
input, and screenshots of the root window read as RGB pixels. Standard library only."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import xvfb  # noqa: E402  (tests/xvfb.py)


class Picture:
    """RGB pixels, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return Picture(w, h, b"".join(rows))

    def differences(self, other, tolerance=0):
        """Number of pixels that differ by more than `tolerance` in a channel (sizes must
        match)."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height or 1
        if tolerance == 0:
            return sum(1 for i in range(0, len(self.rgb), 3)
                       if self.rgb[i:i + 3] != other.rgb[i:i + 3])
        return sum(1 for i in range(0, len(self.rgb), 3)
                   if max(abs(p - q) for p, q in zip(self.rgb[i:i + 3], other.rgb[i:i + 3]))
                   > tolerance)

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)


def read_ppm(data):
    """Parses a binary PPM (P6, maxval 255)."""
    fields, pos = [], 2
    assert data[:2] == b"P6", "not a binary PPM"
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    w, h, maxval = fields
    assert maxval == 255
    pos += 1
    return Picture(w, h, data[pos:pos + w * h * 3])


def load_ppm(path):
    with open(path, "rb") as f:
        return read_ppm(f.read())


class XSession:
    """Starts Xvfb on a free display; use as a context manager."""

    def __init__(self, width=1024, height=768, window_manager=False):
        self.width, self.height = width, height
        self.window_manager = window_manager
        self.procs = []
        self.display = None
        self.tmp = tempfile.mkdtemp(prefix="qelmar-x-")

    def __enter__(self):
        server, self.display = xvfb.start_xvfb(self.width, self.height)
        self.procs.append(server)
        self.env = dict(os.environ, DISPLAY=self.display, GDK_BACKEND="x11",
                        NO_AT_BRIDGE="1", GTK_THEME="Adwaita")
        self.env.pop("WAYLAND_DISPLAY", None)
        if self.window_manager:
            self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            self.wait_for(lambda: self.run_quiet(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])
                          .find("window id") >= 0, "openbox")
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def spawn(self, args, **kwargs):
        """Starts a program on this display; its stdout is a pipe of text lines."""
        p = subprocess.Popen(args, env=self.env, stdout=subprocess.PIPE, text=True, **kwargs)
        self.procs.append(p)
        return p

    def run_quiet(self, args):
        r = subprocess.run(args, env=self.env, capture_output=True, text=True)
        return r.stdout

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True).stdout.strip()

    def find_window(self, name, timeout=20):
        """Id of the visible window whose title is exactly `name`."""
        pattern = "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in name) + "$"
        found = []

        def look():
            out = self.xdotool("search", "--onlyvisible", "--name", pattern)
            found[:] = out.split()
            return bool(found)
        self.wait_for(look, "window %r" % name, timeout)
        return found[0]

    def window_visible(self, name):
        pattern = "^" + name + "$"
        return bool(self.xdotool("search", "--onlyvisible", "--name", pattern))

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def screenshot(self):
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True).stdout
        return read_ppm(data)

    @staticmethod
    def wait_for(condition, what, timeout=20, interval=0.05):
        """Polls until `condition()` holds; fails the test with `what` otherwise."""
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            if time.monotonic() > deadline:
                raise AssertionError("gave up waiting for " + what)
            time.sleep(interval)
