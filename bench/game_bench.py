#!/usr/bin/python3
"""The launcher against two peers on the same demo pages, in one run: time to the login
page, time to the game page, memory with the game page loaded, CPU while the game runs.

    /usr/bin/python3 bench/game_bench.py [--launcher build/linux/bin/qelmar] [--rounds 5]
                     [--cpu-seconds 10] [--settle 3]

The peers:
  * minimal  - a minimal WebKitGTK window (bench/minimal_webkit.c, built here with cc;
               hardware acceleration NEVER), 1280 x 1024 at the screen origin;
  * chromium - Debian's chromium, `chromium --app=URL` in a fresh profile, 1280 x 1024 at
               the screen origin (installed with apt-get when missing; --no-sandbox when
               running as root, which chromium demands).
The launcher shows the login page in its 660 x 399 login window and the game in its game
window (without a window manager: 1280 x 1024, the page 1280 x 994).

Each run of each program gets a world of its own from the end-to-end harness (Xvfb 1280 x
1024 x 24 without window manager, the demo servers on free ports, a fresh HOME), and the
same steps:
  0. a first start that ends as soon as the login page shows: it leaves what a first start
     leaves (the launcher's installation, chromium's profile) and brings the program's
     files into memory, so that what follows is the start a player sees every day;
  1. start again; "login" = seconds until the login page shows on the screen (its input
     fields' colour appears);
  2. click into the account field, type "demo", Tab, "demo123"; press Return; "game" =
     seconds from Return until the game page shows on the screen (its banner picture and
     the sky the game script paints);
  3. wait --settle seconds; "PSS" = proportional set size summed over the program's
     processes (its session and its descendants), from /proc/PID/smaps_rollup;
  4. "CPU" = user + system seconds of those processes over --cpu-seconds while the game
     animates, as a share of one core; "X" = the same for the X server, which does the
     drawing the programs hand it.
The order of the programs rotates from round to round. Prints every run, the medians, and
the launcher's ratios to both peers (1.00 = the same).
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402

SIZE = harness.SCREEN  # 1280 x 1024
# Colours of the demo pages, as B, G, R bytes of the screen's 32-bit pixels.
LOGIN_FIELD = bytes((234, 247, 251))   # the login form's input fields, #fbf7ea
BANNER_RED = bytes((50, 55, 175))      # the game page's banner picture
SKY = bytes((90, 35, 38))              # the sky the game script paints on its canvas
POLL = 0.005  # between readings of the screen, each a few ms itself


# ---------------------------------------------------------------------------- the screen

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads the whole screen straight from the X server (much faster than a screenshot
    tool, so that the moment a page shows is seen within a few thousandths of a second)."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                     ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display)
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, box=(0, 0) + SIZE):
        """A box of the screen (x, y, width, height; the whole screen by default) as rows of
        4-byte pixels (B, G, R, pad) and the row length."""
        image = self.x.XGetImage(self.display, self.root, box[0], box[1], box[2], box[3],
                                 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            raise RuntimeError("XGetImage failed")
        img = image.contents
        if img.bits_per_pixel != 32:
            raise RuntimeError("expected a 32-bit screen, got %d" % img.bits_per_pixel)
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        stride = img.bytes_per_line
        self.x.XDestroyImage(image)
        return data, stride

    def close(self):
        self.x.XCloseDisplay(self.display)


def count(data, colour):
    """Pixels of exactly `colour` (aligned matches of its three bytes)."""
    n, start = 0, 0
    while True:
        i = data.find(colour, start)
        if i < 0:
            return n
        if i % 4 == 0:
            n += 1
        start = i + 1


def login_shown(data):
    return count(data, LOGIN_FIELD) > 2000


# Where the game page's sky (the rows of its canvas in exactly that colour) and its banner
# (below the canvas) lie on the screen in each of the three programs, whose pages start 0 to
# about 40 pixels below the top of the screen.
SKY_BOX = (240, 330, 800, 100)
BANNER_BOX = (240, 480, 800, 200)


def grab_login(screen):
    """Whether the login page shows, read from the whole screen (the window's place varies),
    with that picture of the screen."""
    data, stride = screen.grab()
    return login_shown(data), data, stride


def grab_game(screen):
    """Whether the game page shows. Only the two boxes are read: reading the whole screen
    costs about 10 ms of the X server's and this script's time, which on a machine of two
    cores would be taken from the programs measured."""
    sky, _ = screen.grab(SKY_BOX)
    if count(sky, SKY) <= 1000:
        return False, None, None
    banner, stride = screen.grab(BANNER_BOX)
    return count(banner, BANNER_RED) > 1000, banner, stride


def first_pixel(data, stride, colour):
    """(x, y) of the first pixel of `colour`, row by row."""
    start = 0
    while True:
        i = data.find(colour, start)
        if i < 0:
            return None
        if i % 4 == 0:
            return (i % stride) // 4, i // stride
        start = i + 1


def wait_for(screen, condition, what, timeout=90, since=None):
    """Reads the screen until `condition(screen)` (which answers whether the page shows, with
    the picture it read and its row length) holds. The time returned is the middle between the
    last reading that did not show it and the first that did (the reading started at
    `since`, when given, counts as one that did not), so that the polling adds no bias."""
    deadline = time.monotonic() + timeout
    last = since
    while time.monotonic() < deadline:
        now = time.monotonic()
        shown, data, stride = condition(screen)
        if shown:
            return (now if last is None else (last + now) / 2), data, stride
        last = now
        time.sleep(POLL)
    raise RuntimeError("gave up waiting for %s" % what)


# ---------------------------------------------------------------------------- processes

def stat_fields(pid):
    with open("/proc/%d/stat" % pid, "rb") as f:
        stat = f.read().decode("utf-8", "replace")
    return stat[stat.rindex(")") + 2:].split()  # fields from the state on


def processes_of(pid):
    """The program's processes: its session (every program starts in one of its own) and
    all its descendants."""
    found = set(harness.process_tree(pid))
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if int(stat_fields(int(entry))[3]) == pid:
                    found.add(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    return sorted(found)


def pss_mib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total / 1024.0


def cpu_seconds(pids):
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        try:
            fields = stat_fields(pid)
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, ValueError, IndexError):
            pass
    return total / tick


# ---------------------------------------------------------------------------- the peers

def ensure_chromium():
    path = shutil.which("chromium")
    if path:
        return path
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("chromium is missing: installing Debian's chromium with apt-get", flush=True)
    subprocess.run(sudo + ["apt-get", "update", "-q"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends",
                           "chromium"], check=True, env=env)
    path = shutil.which("chromium")
    if not path:
        sys.exit("chromium could not be installed")
    return path


def build_minimal(workdir):
    out = os.path.join(workdir, "minimal_webkit")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"],
                           capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", out, os.path.join(HERE, "minimal_webkit.c")] + flags,
                   check=True)
    return out


def command(name, args, session, profile):
    login = session.site_url + harness.LOGIN_PATH
    if name == "launcher":
        return [args.launcher]
    if name == "minimal":
        return [args.minimal, login, str(SIZE[0]), str(SIZE[1])]
    argv = [args.chromium, "--app=" + login, "--user-data-dir=" + profile,
            "--window-position=0,0", "--window-size=%d,%d" % SIZE, "--no-first-run",
            "--no-default-browser-check", "--password-store=basic"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv


def run_one(name, args, round_no):
    s = harness.Session("bench-%s-%d" % (name, round_no),
                        artifacts=os.path.join(args.artifacts, "%s-%d" % (name, round_no)))
    screen = Screen(s.display)
    profile = tempfile.mkdtemp(prefix="bench-profile-", dir=s.home)
    try:
        first = s.start(name + "-first", command(name, args, s, profile))
        wait_for(screen, grab_login, "the login page of %s" % name)
        first.stop()
        s.wait_until(lambda: not grab_login(screen)[0], "the first %s to go" % name)
        start = time.monotonic()
        app = s.start(name, command(name, args, s, profile))
        shown, data, stride = wait_for(screen, grab_login, "the login page of %s" % name,
                                       since=start)
        field = first_pixel(data, stride, LOGIN_FIELD)
        s.click(field[0] + 20, field[1] + 8)
        s.type_text("demo")
        s.key("Tab")
        s.type_text("demo123")
        submitted = time.monotonic()
        s.run_x(["xdotool", "key", "Return"])
        loaded, _, _ = wait_for(screen, grab_game, "the game page of %s" % name,
                                since=submitted)
        time.sleep(args.settle)
        pids = processes_of(app.pid)
        pss = pss_mib(pids)
        xvfb = s.xvfb.pid
        cpu0, x0, t0 = cpu_seconds(pids), cpu_seconds([xvfb]), time.monotonic()
        time.sleep(args.cpu_seconds)
        pids = processes_of(app.pid)
        cpu1, x1, t1 = cpu_seconds(pids), cpu_seconds([xvfb]), time.monotonic()
        if not app.running():
            raise RuntimeError("%s ended during the run" % name)
        wait_for(screen, grab_game, "the game page of %s" % name, timeout=5)
        return {"login": shown - start, "game": loaded - submitted, "pss": pss,
                "cpu": (cpu1 - cpu0) / (t1 - t0), "x": (x1 - x0) / (t1 - t0),
                "procs": len(pids)}
    finally:
        screen.close()
        s.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", default=os.path.join(ROOT, "build", "linux", "bin",
                                                           "qelmar"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpu-seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--programs", default="launcher,minimal,chromium",
                        help="comma-separated subset of launcher,minimal,chromium")
    parser.add_argument("--artifacts", default=os.path.join(ROOT, "build", "linux",
                                                            "bench-artifacts"))
    args = parser.parse_args()
    if not os.access(args.launcher, os.X_OK):
        sys.exit("no launcher at %s (build the Linux edition first)" % args.launcher)
    args.launcher = os.path.abspath(args.launcher)
    names = [n for n in args.programs.split(",") if n]
    if not names or any(n not in ("launcher", "minimal", "chromium") for n in names):
        sys.exit("--programs names launcher, minimal and chromium only")
    args.chromium = ensure_chromium() if "chromium" in names else None
    work = tempfile.mkdtemp(prefix="qelmar-bench-")
    try:
        args.minimal = build_minimal(work)
        results = {n: [] for n in names}
        print("%-9s %5s %8s %8s %8s %6s %6s %5s" % ("program", "round", "login s", "game s",
                                                   "PSS MiB", "CPU", "X", "procs"))
        for r in range(args.rounds):
            order = names[r % len(names):] + names[:r % len(names)]
            for name in order:
                m = run_one(name, args, r + 1)
                results[name].append(m)
                print("%-9s %5d %8.3f %8.3f %8.1f %5.0f%% %5.0f%% %5d" % (
                    name, r + 1, m["login"], m["game"], m["pss"], 100 * m["cpu"],
                    100 * m["x"], m["procs"]), flush=True)

        med = {n: {k: statistics.median(m[k] for m in results[n])
                   for k in ("login", "game", "pss", "cpu", "x")} for n in names}
        print("\nmedians of %d rounds (CPU as a share of one core over %.0f s)"
              % (args.rounds, args.cpu_seconds))
        for n in names:
            m = med[n]
            print("%-9s login %5.3f s  game %5.3f s  PSS %6.1f MiB  CPU %4.0f%%  X %4.0f%%"
                  % (n, m["login"], m["game"], m["pss"], 100 * m["cpu"], 100 * m["x"]))
        peers = [n for n in names if n != "launcher"] if "launcher" in names else []
        if not peers:
            return 0
        print("\nlauncher / peer (1.00 = the same): ratio of the medians")
        for peer in peers:
            print("vs %-9s login %.2f  game %.2f  PSS %.2f  CPU %.2f  CPU+X %.2f" % (
                peer, *(med["launcher"][k] / med[peer][k] for k in ("login", "game", "pss",
                                                                     "cpu")),
                (med["launcher"]["cpu"] + med["launcher"]["x"])
                / (med[peer]["cpu"] + med[peer]["x"])))
        # Runs of one round follow each other closely, so the ratio within a round is less
        # disturbed by other work on the machine than the ratio of the medians.
        print("launcher / peer: median of the ratios within each round")
        for peer in peers:
            pairs = list(zip(results["launcher"], results[peer]))
            print("vs %-9s login %.2f  game %.2f  PSS %.2f  CPU %.2f" % (
                peer, *(statistics.median(a[k] / b[k] for a, b in pairs)
                        for k in ("login", "game", "pss", "cpu"))))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
