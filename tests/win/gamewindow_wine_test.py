#!/usr/bin/python3
"""The Windows edition's game window under Wine, end to end.

The real game window (tests/win/game_host.cpp hosts it without the login, which Wine's
browser control cannot complete) in a Wine prefix of its own, on a private Xvfb screen with
openbox and a docked trayer (so that the work area is smaller than the screen); driven with
xdotool and checked by what a player sees: the window's geometry in each layout, its strip
buttons, the drag and the double click on the strip, minimise, the boss key, the tray icon
and its menu, the exit question and server selection.

Usage: gamewindow_wine_test.py <game_host.exe>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gui"))
sys.path.insert(0, HERE)
from xsession import XSession  # noqa: E402
from winetest import WAIT, boot_prefix, wait_for  # noqa: E402

HOST = ""
TITLE = "Qelmar极速登录器"
SCREEN = (1280, 800)
BOX_OK = (77, 83)          # the message box's OK button, in the box
# Strip buttons: distance of the left edge from the window's right edge, and width.
BUTTONS = {"server": (493, 59), "refresh": (429, 78), "clean": (346, 78), "boss": (263, 97),
           "fullscreen": (161, 59), "minimise": (86, 28), "maximise": (57, 28),
           "restore": (57, 28), "exit": (28, 28)}


class GameWindowWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="qelmar-game-wine-")
        cls.x = XSession(*SCREEN, window_manager=True).__enter__()
        cls.env = dict(cls.x.env, LANG="C.UTF-8",
                       QELMAR_GAME_HOST_LOG=os.path.join(cls.root, "starts.log"))
        # A panel of fixed width (Wine loses track of an icon whose panel grows around it),
        # docked so that the work area ends above it.
        cls.trayer = subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
             "--width", "64", "--height", "32", "--SetDockType", "true",
             "--SetPartialStrut", "true"],
            env=cls.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("trayer's strut", lambda: cls.work_area()[3] < SCREEN[1])
        boot_prefix(cls.env, cls.root, "mscoree,mshtml,winemenubuilder.exe=")
        cls.procs = []

    @classmethod
    def tearDownClass(cls):
        for p in cls.procs:
            if p.poll() is None:
                p.kill()
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True)
        cls.trayer.terminate()
        cls.trayer.wait(timeout=10)
        cls.x.__exit__(None, None, None)
        shutil.rmtree(cls.root, True)

    # ---- helpers
    @classmethod
    def xdo(cls, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=cls.env,
                              capture_output=True, text=True).stdout.strip()

    @classmethod
    def work_area(cls):
        out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=cls.env,
                             capture_output=True, text=True).stdout
        if "=" not in out:
            return (0, 0) + SCREEN
        return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4])

    def start_host(self):
        out = open(os.path.join(self.root, "host.out"), "ab")
        proc = subprocess.Popen(["wine", HOST, "http://127.0.0.1:9/play_gamecode/somu/"],
                                env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        self.procs.append(proc)
        return proc

    def game_window(self):
        def find():
            for wid in self.xdo("search", "--onlyvisible", "--name", "^%s$" % TITLE).split():
                if self.x.geometry(wid)[2] > 700:
                    return wid
            return None
        return wait_for("the game window", find)

    def geometry(self):
        return self.x.geometry(self.window)

    def wait_geometry(self, expected, what):
        wait_for("%s %r (now %r)" % (what, expected, self.geometry()),
                 lambda: self.geometry() == expected, timeout=15)

    def click_at(self, x, y):
        self.xdo("mousemove", x, y)
        time.sleep(0.2)
        self.xdo("click", 1)

    def click_button(self, name):
        x, y, w, _ = self.geometry()
        left, width = BUTTONS[name]
        self.click_at(x + w - left + width // 2, y + 15)

    def question(self, caption):
        return wait_for("the question " + caption, lambda: self.xdo(
            "search", "--onlyvisible", "--name", "^%s$" % caption))

    def answer(self, caption, ok):
        box = self.question(caption)
        self.assertEqual(self.x.geometry(box)[2:], (256, 110))
        if ok:
            bx, by, _, _ = self.x.geometry(box)
            self.click_at(bx + BOX_OK[0], by + BOX_OK[1])
        else:
            wait_for("the question focused", lambda: subprocess.run(
                ["xdotool", "windowfocus", "--sync", box], env=self.env,
                capture_output=True).returncode == 0, timeout=10)
            self.xdo("key", "Escape")
        wait_for("the question answered", lambda: not self.xdo(
            "search", "--onlyvisible", "--name", "^%s$" % caption), timeout=15)

    def tray_icon(self):
        """Centre of the window Wine docked into trayer for the icon."""
        def look():
            for w in self.xdo("search", "--onlyvisible", "--class", "explorer.exe").split():
                info = subprocess.run(["xprop", "-id", w, "_XEMBED_INFO"], env=self.env,
                                      capture_output=True, text=True).stdout
                if "_XEMBED_INFO(" in info:
                    return w
            return None
        icon = wait_for("the tray icon", look)
        x, y, w, h = self.x.geometry(icon)
        return x + w // 2, y + h // 2

    def shown(self):
        return self.x.window_visible(TITLE)

    def maximised(self):
        return self.work_area()[:2] == (0, 0) and (0, 0) + self.work_area()[2:]

    def restored(self):
        return ((SCREEN[0] - 1000) // 2, (SCREEN[1] - 700) // 2, 1000, 700)

    # ---- the tests, in order on one game window
    def test_1_opens_maximised_to_the_work_area(self):
        type(self).proc = self.start_host()
        type(self).window = self.game_window()
        self.wait_geometry(self.maximised(), "maximised to the work area")

    def test_2_restore_and_maximise_buttons(self):
        self.click_button("restore")
        self.wait_geometry(self.restored(), "restored, centred")
        self.click_button("maximise")
        self.wait_geometry(self.maximised(), "maximised again")

    def test_3_strip_double_click_and_drag(self):
        x, y, w, _ = self.geometry()
        self.xdo("mousemove", x + 400, y + 15)
        time.sleep(0.2)
        self.xdo("click", "--repeat", 2, "--delay", 80, 1)
        self.wait_geometry(self.restored(), "restored by a double click")
        # Dragged by the strip.
        x, y, w, h = self.geometry()
        self.xdo("mousemove", x + 400, y + 15)
        time.sleep(0.2)
        self.xdo("mousedown", 1)
        for step in range(1, 6):
            self.xdo("mousemove", x + 400 + 10 * step, y + 15 + 8 * step)
            time.sleep(0.05)
        self.xdo("mouseup", 1)
        self.wait_geometry((x + 50, y + 40, w, h), "moved by the drag")
        nx, ny, _, _ = self.geometry()
        self.xdo("mousemove", nx + 400, ny + 15)
        time.sleep(0.2)
        self.xdo("click", "--repeat", 2, "--delay", 80, 1)
        self.wait_geometry(self.maximised(), "maximised by a double click")

    def test_4_full_screen_and_back(self):
        self.click_button("fullscreen")
        self.wait_geometry((0, 0) + SCREEN, "covering the screen")
        # The close request leaves full screen whatever the answer.
        self.xdo("key", "--window", self.window, "alt+F4")
        self.answer("关闭提示", ok=False)
        self.wait_geometry(self.maximised(), "back from full screen")

    def test_5_minimise(self):
        self.click_button("minimise")
        wait_for("the window unmapped", lambda: not self.x.window_visible(TITLE), timeout=15)
        self.xdo("windowactivate", self.window)
        wait_for("the window back", lambda: self.x.window_visible(TITLE), timeout=15)
        self.wait_geometry(self.maximised(), "maximised after the restore")

    def test_6_boss_key_and_tray_icon(self):
        # The button hides the window; a left click on the tray icon shows it.
        self.click_button("boss")
        wait_for("the window hidden", lambda: not self.shown(), timeout=15)
        self.click_at(*self.tray_icon())
        wait_for("the window shown by the tray icon", self.shown, timeout=15)
        # F10 hides it while a window of Wine has the focus, and shows it again.
        self.xdo("windowactivate", "--sync", self.window)
        self.xdo("key", "F10")
        wait_for("the window hidden by F10", lambda: not self.shown(), timeout=15)
        other = subprocess.Popen(["wine", "notepad"], env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.procs.append(other)
        notepad = wait_for("another window of Wine", lambda: self.xdo(
            "search", "--onlyvisible", "--name", "Notepad"))
        self.xdo("windowactivate", "--sync", notepad.split()[0])
        self.xdo("key", "F10")
        wait_for("the window shown by F10", self.shown, timeout=15)
        other.kill()

    def test_6b_tray_menu_asks_before_exit(self):
        self.click_at(*self.tray_icon())
        self.xdo("click", 3)
        time.sleep(1)
        # The menu's last item is "退出": the exit question comes, Escape keeps the window.
        self.xdo("key", "Up", "Return")
        self.answer("关闭提示", ok=False)
        self.assertIsNone(self.proc.poll())
        self.assertTrue(self.shown())

    def test_6c_cache_cleaning_under_the_mask(self):
        # Enough files in the Internet cache folder that the cleaning takes a while.
        users = os.path.join(self.env["WINEPREFIX"], "drive_c", "users")
        user = [u for u in os.listdir(users) if u != "Public"][0]
        local = os.path.join(users, user, "AppData", "Local", "Microsoft", "Windows")
        folder = os.path.join(local, "INetCache")
        os.makedirs(os.path.join(folder, "sub"), exist_ok=True)
        for i in range(6000):
            with open(os.path.join(folder, "sub" if i % 2 else "", "f%05d.tmp" % i), "w") as f:
                f.write("x")
        before = self.x.screenshot()
        self.click_button("clean")
        mask = wait_for("the mask", lambda: self.xdo(
            "search", "--onlyvisible", "--name", "^缓存清理中，请稍后……$"), timeout=30)
        # The mask lies over the whole game window and darkens it.
        self.assertEqual(self.x.geometry(mask.split()[0]), self.geometry())
        shot = self.x.screenshot()
        x, y, w, h = self.geometry()
        strip = before.pixel(x + 5, y + 40), shot.pixel(x + 5, y + 40)
        self.assertLess(sum(strip[1]), 3 * 80, strip)
        wait_for("the mask gone", lambda: not self.xdo(
            "search", "--onlyvisible", "--name", "^缓存清理中，请稍后……$"), timeout=120)
        self.assertEqual(os.listdir(os.path.join(folder, "sub")) if os.path.isdir(
            os.path.join(folder, "sub")) else [], [])
        self.assertIsNone(self.proc.poll())

    def test_7_exit_asks_cancel_keeps_ok_ends(self):
        self.click_button("exit")
        self.answer("关闭提示", ok=False)
        self.assertIsNone(self.proc.poll())
        self.tray_icon()
        self.click_button("exit")
        self.answer("关闭提示", ok=True)
        self.assertEqual(self.proc.wait(timeout=WAIT), 0)
        # The icon went with it.
        wait_for("the tray icon gone", lambda: not [
            w for w in self.xdo("search", "--onlyvisible", "--class", "explorer.exe").split()
            if "_XEMBED_INFO(" in subprocess.run(["xprop", "-id", w, "_XEMBED_INFO"],
                                                 env=self.env, capture_output=True,
                                                 text=True).stdout], timeout=15)

    def test_8_server_selection_starts_a_new_launcher(self):
        log = self.env["QELMAR_GAME_HOST_LOG"]
        starts = lambda: open(log).read().count("started")  # noqa: E731
        before = starts()
        proc = self.start_host()
        type(self).window = self.game_window()
        wait_for("the host started", lambda: starts() == before + 1)
        self.click_button("server")
        self.answer("选服", ok=True)
        self.assertEqual(proc.wait(timeout=WAIT), 0)
        wait_for("a new launcher", lambda: starts() == before + 2)


if __name__ == "__main__":
    HOST = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(exit=False, verbosity=2, failfast=True).result
    sys.exit(0 if result.wasSuccessful() else 1)
