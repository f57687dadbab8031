#!/usr/bin/python3
"""The Windows edition's login window under Wine, end to end.

The real launcher in a Wine prefix of its own, on a private Xvfb screen with openbox,
against the demo web site and interface server on loopback; driven with xdotool and
checked by what a player sees (windows, their geometry, screenshot pixels, which window
takes a click) and what lands on disk and at the servers.

Wine's browser control loads no page (Wine here has no HTML engine): the request reaches
the site, but the page never completes, so the page stays hidden and the update is never
asked for. What needs a completed page is tested by tests/win/login_host.cpp.

Usage: login_wine_e2e.py --bin <windows build>/bin
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
sys.path.insert(0, os.path.join(ROOT, "tests", "win"))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo_site"))
from xsession import XSession  # noqa: E402
import launch  # noqa: E402
from winetest import WAIT, boot_prefix, wait_for  # noqa: E402

BIN = ""
TITLE = "Qelmar极速登录器"
LOGIN_PATH = "/client/gamecode/somu/skin/as/"

# Points of the login window (client coordinates).
GREEN_TOP = (10, 10)        # the top strip, left of the ornament: see-through
GREEN_BOTTOM = (5, 390)     # the bottom strip's edge: see-through
ARTWORK = (330, 120)        # the framed artwork under the hidden page
CLOSE = (642, 12)           # close button (630, 0, 25 x 25)
MINIMISE = (617, 12)        # minimise button (607, 2, 20 x 20)


class LoginWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="qelmar-login-wine-")
        cls.x = XSession(width=1280, height=800, window_manager=True).__enter__()
        cls.logs = {}
        cls.servers = []
        for name in ("site_server.py", "interface_server.py"):
            path = os.path.join(cls.root, name + ".log")
            with open(path, "wb") as log:
                proc, url = launch.start_server(name, stderr=log, new_session=True)
            cls.servers.append(proc)
            cls.logs[name] = path
            if name == "site_server.py":
                cls.site = url
            else:
                cls.api = url
        cls.home = os.path.join(cls.root, "home")
        os.makedirs(os.path.join(cls.home, "Desktop"))
        os.makedirs(os.path.join(cls.home, ".local", "share"))
        cls.env = boot_prefix(dict(cls.x.env, LANG="C.UTF-8", QELMAR_SITE_URL=cls.site,
                                   QELMAR_API_URL=cls.api), cls.root)
        prefix = cls.env["WINEPREFIX"]
        user = [u for u in os.listdir(os.path.join(prefix, "drive_c", "users"))
                if u != "Public"][0]
        cls.roaming = os.path.join(prefix, "drive_c", "users", user, "AppData", "Roaming")
        games = os.path.join(prefix, "drive_c", "games")
        os.makedirs(games)
        shutil.copy2(os.path.join(BIN, "qelmar.exe"), games)
        cls.proc = None

    @classmethod
    def tearDownClass(cls):
        if cls.proc and cls.proc.poll() is None:
            cls.proc.kill()
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True)
        for p in cls.servers:
            p.terminate()
            p.wait(timeout=10)
        cls.x.__exit__(None, None, None)
        shutil.rmtree(cls.root, True)

    # ---- helpers
    def start(self):
        out = open(os.path.join(self.root, "launcher.out"), "ab")
        proc = subprocess.Popen(["wine", "C:\\games\\qelmar.exe"], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        type(self).proc = proc
        type(self).window = self.x.find_window(TITLE, timeout=WAIT)
        return proc

    def xdo(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True).stdout.strip()

    def origin(self):
        x, y, _, _ = self.x.geometry(self.window)
        return x, y

    def screen_point(self, point):
        ox, oy = self.origin()
        return ox + point[0], oy + point[1]

    def pixel(self, point):
        sx, sy = self.screen_point(point)
        return self.x.screenshot().pixel(sx, sy)

    def window_under(self, point):
        sx, sy = self.screen_point(point)
        self.xdo("mousemove", sx, sy)
        time.sleep(0.2)
        out = self.xdo("getmouselocation", "--shell")
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)["WINDOW"]

    def button_face(self, point, size):
        sx, sy = self.screen_point(point)
        half = size // 2
        return self.x.screenshot().crop(sx - half, sy - half, size, size)

    def question(self, timeout=WAIT):
        return wait_for("the question 关闭提示",
                        lambda: self.xdo("search", "--onlyvisible", "--name", "^关闭提示$"),
                        timeout)

    def log(self, name):
        with open(self.logs[name], encoding="utf-8", errors="replace") as f:
            return f.read()

    # ---- the tests, in order on one launcher
    def test_1_first_start_installs_and_shows_the_window(self):
        self.start()
        self.assertEqual(self.x.geometry(self.window)[2:], (660, 399))
        data = os.path.join(self.roaming, "plenk", "somu")
        wait_for("the installed copy", lambda: os.path.isfile(os.path.join(data, "qelmar.exe")))
        with open(os.path.join(data, "res", "systemset.ini"), "rb") as f:
            self.assertIn(b"start=1001\r\n", f.read())
        self.assertIn("Brisel《Qelmar》.lnk", os.listdir(os.path.join(self.home, "Desktop")))
        group = os.path.join(self.roaming, "Microsoft", "Windows", "Start Menu", "Programs",
                             "Brisel", "Qelmar")
        self.assertEqual(sorted(os.listdir(group)), ["Qelmar.lnk", "卸载-Qelmar.lnk"])

    def test_2_green_is_see_through_and_click_through(self):
        root = self.xdo("search", "--maxdepth", "0", "--name", "")
        for point in (GREEN_TOP, GREEN_BOTTOM):
            self.assertNotEqual(self.pixel(point), (0, 255, 0), point)
            self.assertEqual(self.pixel(point), (0, 0, 0), point)  # the bare root shows
        self.assertNotEqual(self.pixel(ARTWORK), (0, 0, 0))
        over_art = self.window_under(ARTWORK)
        over_green = self.window_under(GREEN_TOP)
        self.assertNotEqual(over_green, over_art)
        if root:
            self.assertEqual(over_green, root)

    def test_3_the_page_loads_hidden_and_no_update_is_asked(self):
        # The request for the login page reaches the site; the page itself never completes
        # under Wine, so the artwork stays in view and the interface server hears nothing.
        wait_for("the login page requested", lambda: LOGIN_PATH in self.log("site_server.py"))
        time.sleep(2)
        self.assertNotIn("clientversion", self.log("interface_server.py"))
        self.assertNotEqual(self.pixel((330, 200)), (255, 255, 255))

    def test_4_button_faces_follow_the_pointer(self):
        away = self.screen_point((330, 300))
        self.xdo("mousemove", *away)
        time.sleep(0.3)
        normal = self.button_face(CLOSE, 20)
        self.xdo("mousemove", *self.screen_point(CLOSE))
        hover = wait_for("the hover face", lambda: (lambda f: f if f.differences(normal) else None)(
            self.button_face(CLOSE, 20)), timeout=10)
        self.xdo("mousedown", 1)
        pressed = wait_for("the pressed face", lambda: (lambda f: f if f.differences(hover)
                                                        else None)(self.button_face(CLOSE, 20)),
                           timeout=10)
        self.assertTrue(pressed.differences(normal))
        # Released away from the button: no click, and the normal face comes back.
        self.xdo("mousemove", *away)
        self.xdo("mouseup", 1)
        wait_for("the normal face", lambda: not self.button_face(CLOSE, 20).differences(normal),
                 timeout=10)
        time.sleep(0.5)
        self.assertEqual(self.xdo("search", "--onlyvisible", "--name", "^关闭提示$"), "")

    def test_5_minimise(self):
        self.xdo("mousemove", *self.screen_point(MINIMISE))
        time.sleep(0.3)
        self.xdo("click", 1)
        wait_for("the window minimised", lambda: not self.x.window_visible(TITLE), timeout=10)
        self.xdo("windowactivate", self.window)
        wait_for("the window back", lambda: self.x.window_visible(TITLE), timeout=10)

    def test_6_close_asks_and_escape_keeps_the_window(self):
        self.xdo("mousemove", *self.screen_point(CLOSE))
        time.sleep(0.3)
        self.xdo("click", 1)
        box = self.question()
        self.assertEqual(self.x.geometry(box)[2:], (256, 110))
        wait_for("the question focused", lambda: subprocess.run(
            ["xdotool", "windowfocus", "--sync", box], env=self.env, capture_output=True)
            .returncode == 0, timeout=10)
        self.xdo("key", "Escape")
        wait_for("the question gone",
                 lambda: not self.xdo("search", "--onlyvisible", "--name", "^关闭提示$"),
                 timeout=10)
        self.assertTrue(self.x.window_visible(TITLE))
        self.assertIsNone(self.proc.poll())

    def test_7_close_and_ok_ends_the_launcher(self):
        self.xdo("mousemove", *self.screen_point(CLOSE))
        time.sleep(0.3)
        self.xdo("click", 1)
        box = self.question()
        bx, by, _, _ = self.x.geometry(box)
        self.xdo("mousemove", bx + 36 + 41, by + 110 - 44 + 17)  # the OK button
        time.sleep(0.3)
        self.xdo("click", 1)
        self.assertEqual(self.proc.wait(timeout=WAIT), 0)
        self.assertFalse(self.x.window_visible(TITLE))


def main():
    global BIN
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2,
                           failfast=True).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
