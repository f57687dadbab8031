"""End-to-end tests of the game window: the real launcher under Xvfb with openbox (and
trayer where the tray matters), logged in on the demo site, driven with xdotool."""

import glob
import os
import re
import subprocess
import time

import harness

TITLE = harness.LOGIN_TITLE  # the game window carries the launcher's display name too
MASK_TITLE = "缓存清理中，请稍后……"
DEBUG_ENV = {"G_MESSAGES_DEBUG": "Qelmar"}


def work_area(s):
    out = s.run_x(["xprop", "-root", "_NET_WORKAREA"])
    x, y, w, h = [int(v) for v in out.split("=", 1)[1].split(",")[:4]]
    return x, y, w, h


def game_window(s, timeout=60):
    """The game window: titled like the launcher and wider than the login window."""
    return s.wait_until(
        lambda: next((w for w in s.windows(TITLE) if w.width > 700), None),
        "the game window", timeout)


def geometry(win):
    win.refresh()
    return (win.x, win.y, win.width, win.height)


def canvas_box(win):
    """Part of the game's canvas on the screen: the page is centred, 800 wide, below the
    strip (30) and the page's top bar (37) and margin (14)."""
    left = win.x + (win.width - 800) // 2
    return left + 100, win.y + 30 + 51 + 60, 600, 300


def animating(s, win):
    """The logged-in game page draws its falling stars: two screenshots of the canvas differ."""
    x, y, w, h = canvas_box(win)
    first = s.screenshot()
    time.sleep(0.5)
    second = s.screenshot()
    changed = sum(1 for yy in range(y, y + h, 6) for xx in range(x, x + w, 6)
                  if first.pixel(xx, yy) != second.pixel(xx, yy))
    return changed > 20


def viewable_top_windows(s):
    out = s.run_x(["xwininfo", "-root", "-children"], check=False)
    ids = re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)
    shown = set()
    for wid in ids:
        info = s.run_x(["xwininfo", "-id", wid], check=False)
        if "Map State: IsViewable" in info:
            shown.add(wid)
    return shown


def strip_button(win, from_right, width):
    return win.x + win.width - from_right + width // 2, win.y + 3 + 12


def start_tray(s):
    """trayer as a dock with a strut at the bottom: the work area is smaller than the screen."""
    s.start("trayer", ["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                       "pixel", "--width", "120", "--heighttype", "pixel", "--height", "30",
                       "--SetDockType", "true", "--SetPartialStrut", "true"])
    s.wait_until(lambda: work_area(s)[3] < harness.SCREEN[1], "the tray's strut")


def strip_shown(s, win):
    """The title strip's red middle piece is on the screen (full screen covers it)."""
    r, g, b = s.screenshot().pixel(win.x + 400, win.y + 15)
    return r > 2 * b and r > 60


def log_in_to_game(test):
    s = test.session(window_manager=True)
    start_tray(s)
    app = s.start_launcher(env=DEBUG_ENV)
    win = harness.wait_login_page(s)
    harness.log_in(s, win, "demo", "demo123")
    game = game_window(s)
    return s, app, game


def answer_ok(s):
    s.key("alt+o")


class GameWindowTest(harness.TestCase):

    def test_the_game_window_and_its_hotkeys_mask_and_page(self):
        s, app, game = log_in_to_game(self)

        # Maximised: the work area's size at the screen origin, showing the animated game.
        _, _, ww, wh = work_area(s)
        self.assertLess(wh, harness.SCREEN[1])
        s.wait_until(lambda: geometry(game) == (0, 0, ww, wh), "the maximised game window")
        s.wait_until(lambda: strip_shown(s, game), "the title strip")
        s.wait_until(lambda: "/static/game.js" in s.site_log(), "the game page's script")
        s.wait_until(lambda: animating(s, game), "the game page to animate")
        s.screenshot("maximised")

        # The boss key works from another program's window.
        other = s.start("xclock", ["xclock", "-geometry", "200x200+500+400"])
        clock = s.find_window("xclock")
        s.run_x(["xdotool", "windowactivate", "--sync", str(clock.id)])
        s.key("F10")
        s.wait_until(lambda: not game.is_viewable(), "the boss key to hide the game window")
        s.key("F10")
        s.wait_until(game.is_viewable, "the boss key to show the game window again")

        # Full screen only while the game window is active.
        s.run_x(["xdotool", "windowactivate", "--sync", str(clock.id)])
        s.key("F11")
        time.sleep(1)
        self.assertEqual(geometry(game), (0, 0, ww, wh))
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.key("F11")
        s.wait_until(lambda: geometry(game) == (0, 0) + harness.SCREEN, "full screen")
        s.screenshot("full-screen")
        self.assertFalse(strip_shown(s, game))
        s.key("F11")
        s.wait_until(lambda: geometry(game) == (0, 0, ww, wh), "back to maximised")
        s.wait_until(lambda: strip_shown(s, game), "the title strip back")
        other.stop()

        # A right click on the page opens no menu.
        before = viewable_top_windows(s)
        x, y, w, h = canvas_box(game)
        s.click(x + w // 2, y + h // 2, button=3)
        time.sleep(1)
        self.assertEqual(viewable_top_windows(s) - before, set())

        # Cache cleaning: the mask covers the window while the worker runs, then goes.
        err_before = len(app.errors())
        s.click(*strip_button(game, 346, 78))
        s.wait_until(lambda: "开始清理" in app.errors()[err_before:], "a first cleaning")
        m = re.search(r"临时文件夹路径为:(.*)", app.errors())
        self.assertIsNotNone(m)
        cache = m.group(1).strip()
        self.assertTrue(cache.startswith(s.env["XDG_CACHE_HOME"]), cache)
        s.wait_until(lambda: not s.windows(MASK_TITLE), "the mask to go")

        # A second cleaning over a cache with many entries: the mask shows, animates over
        # the whole window, and leaves an empty cache folder; the login survives.
        planted = os.path.join(cache, "WebKitCache", "planted")
        os.makedirs(planted, exist_ok=True)
        for i in range(6000):
            with open(os.path.join(planted, "entry%05d.bin" % i), "wb") as f:
                f.write(b"x" * 64)
        requests_before = s.site_log().count("/static/game.js")
        s.click(*strip_button(game, 346, 78))
        mask = s.find_window(MASK_TITLE, timeout=30)
        self.assertEqual(geometry(mask), geometry(game))
        s.screenshot("mask")
        s.wait_until(lambda: not mask.is_viewable(), "the mask to go", timeout=120)
        self.assertEqual(glob.glob(os.path.join(planted, "*")), [])
        self.assertIn("*******第一次查找缓存:未找到缓存。************", app.errors())

        # Refresh (F5 while active): the page is fetched anew, and still logged in.
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.key("F5")
        s.wait_until(lambda: s.site_log().count("/static/game.js") > requests_before,
                     "the refreshed page to fetch its script again")
        s.wait_until(lambda: animating(s, game), "the game page to animate after cleaning")

        # A click on the picture inside the banner link logs the link's target.
        x, _, _, _ = canvas_box(game)
        s.click(game.x + (game.width - 800) // 2 + 120, game.y + 30 + 570)
        app_line = "单击事件:%s/news/?from=banner" % s.site_url
        s.wait_until(lambda: app_line in app.errors(), "the link click line")

    def test_tray_menu_and_exit_confirmation(self):
        s, app, game = log_in_to_game(self)
        icon = s.wait_until(lambda: next((w for w in s.windows(TITLE) if w.width < 64), None),
                            "the tray icon")
        cx, cy = icon.x + icon.width // 2, icon.y + icon.height // 2

        # Right click: the menu; its first item hides the window, a left click shows it.
        s.click(cx, cy, button=3)
        time.sleep(0.5)
        s.key("Down", "Return")
        s.wait_until(lambda: not game.is_viewable(), "the menu to hide the game window")
        s.click(cx, cy)
        s.wait_until(game.is_viewable, "a left click on the icon to show the window")

        # Exit from the menu asks first; cancel keeps everything.
        s.click(cx, cy, button=3)
        time.sleep(0.5)
        s.key("Down", "Down", "Down", "Return")
        ask = s.find_window("关闭提示")
        s.focus(ask)
        s.key("Escape")
        s.wait_window_gone(ask)
        time.sleep(0.5)
        self.assertTrue(app.running())
        self.assertTrue(game.is_viewable())

        # Alt+F4 asks as well; OK ends the launcher and takes the icon with it.
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.key("alt+F4")
        ask = s.find_window("关闭提示")
        s.focus(ask)
        answer_ok(s)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual([w for w in s.windows(TITLE) if w.width < 64], [])

    def test_server_selection_restarts_at_the_login_window(self):
        s, app, game = log_in_to_game(self)
        s.click(*strip_button(game, 493, 59))
        ask = s.find_window("选服")
        s.focus(ask)
        answer_ok(s)
        self.assertEqual(app.wait_exit(), 0)
        win = harness.wait_login_page(s)
        self.assertEqual((win.width, win.height), (660, 399))


if __name__ == "__main__":
    harness.main()
