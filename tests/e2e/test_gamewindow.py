#!/usr/bin/python3
"""End-to-end tests of the game window: the real launcher under Xvfb with openbox and a
docked trayer (so that the work area is smaller than the screen), logged in on the demo
site, driven with xdotool and checked on the screen, in the launcher's debug output, on disk
and in the requests that reach the site."""

import glob
import os
import re
import signal
import sys
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402

TITLE = harness.LOGIN_TITLE  # the game window carries the launcher's display name too
MASK_TITLE = "缓存清理中，请稍后……"
EXIT_CAPTION = "关闭提示"
SERVER_CAPTION = "选服"
DEBUG_ENV = {"G_MESSAGES_DEBUG": "Qelmar"}  # the debug lines, on stdout
# The player's own choice of GDK backend: the launcher's windows take X11 all the same, and
# the web browser it opens for the player gets this one back.
PLAYERS_GDK_BACKEND = "wayland,x11"
BOX_OK = (77, 83)        # the message box's OK button, in the box
GAME_PATH = "/play_gamecode/somu/"
SPINNER = 23             # the mask's animation frames are 23 x 23


# ---------------------------------------------------------------------------- helpers

def work_area(s):
    """The work area the window manager announces; the whole screen until it has said."""
    out = s.run_x(["xprop", "-root", "_NET_WORKAREA"], check=False)
    if "=" not in out:
        return (0, 0) + tuple(s.screen)
    x, y, w, h = [int(v) for v in out.split("=", 1)[1].split(",")[:4]]
    return x, y, w, h


def game_window(s, timeout=90):
    """The game window: titled like the launcher and wider than the login window."""
    return s.wait_until(
        lambda: next((w for w in s.windows(TITLE) if w.width > 700 * s.scale), None),
        "the game window", timeout)


def tray_icon(s):
    return s.wait_until(lambda: next((w for w in s.windows(TITLE) if w.width < 64), None),
                        "the tray icon")


def geometry(win):
    win.refresh()
    return (win.x, win.y, win.width, win.height)


def wm_state(s, win):
    return s.run_x(["xprop", "-id", str(win.id), "_NET_WM_STATE"], check=False)


def canvas_box(win):
    """Part of the game's canvas on the screen: the page is centred, 800 wide, below the
    strip (30) and the page's top bar (37) and margin (14)."""
    left = win.x + (win.width - 800) // 2
    return left + 100, win.y + 30 + 51 + 60, 600, 300


def changed_points(first, second, box, step=6):
    x, y, w, h = box
    return sum(1 for yy in range(y, y + h, step) for xx in range(x, x + w, step)
               if first.pixel(xx, yy) != second.pixel(xx, yy))


def animating(s, win):
    """The logged-in game page draws its falling stars: two screenshots in a row differ."""
    return changed_points(s.screenshot(), s.screenshot(), canvas_box(win)) > 20


def standing_still(s, win):
    return changed_points(s.screenshot(), s.screenshot(), canvas_box(win)) == 0


def viewable_top_windows(s):
    out = s.run_x(["xwininfo", "-root", "-children"], check=False)
    shown = set()
    for wid in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M):
        if "Map State: IsViewable" in s.run_x(["xwininfo", "-id", wid], check=False):
            shown.add(wid)
    return shown


def strip_button(win, from_right, width):
    """Middle of a title-strip button placed `from_right` pixels left of the right edge."""
    return win.x + win.width - from_right + width // 2, win.y + 3 + 12


def strip_shown(s, win):
    """The title strip's red middle piece is on the screen (full screen covers it)."""
    r, g, b = s.screenshot().pixel(win.x + 400, win.y + 15)
    return r > 2 * b and r > 60


def start_tray(s):
    """trayer as a dock with a strut at the bottom: the work area is smaller than the screen."""
    s.start("trayer", ["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                       "pixel", "--width", "120", "--heighttype", "pixel", "--height", "30",
                       "--SetDockType", "true", "--SetPartialStrut", "true"])
    s.wait_until(lambda: work_area(s)[3] < s.screen[1], "the tray's strut")


def install_recording_browser(s):
    """The session's default web browser: a script that notes each address it is asked to
    open in <home>/opened.txt, and the GDK_BACKEND it was given in <home>/opened.txt.backend
    ("-" when none). Returns the first file's path."""
    record = os.path.join(s.home, "opened.txt")
    script = os.path.join(s.home, "recording-browser")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
        f.write('printf "%%s\\n" "${GDK_BACKEND--}" >> "%s.backend"\n' % record)
    os.chmod(script, 0o755)
    apps = os.path.join(s.env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "recording-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recording browser\n"
                "Exec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                % script)
    with open(os.path.join(s.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n"
                "x-scheme-handler/http=recording-browser.desktop\n"
                "x-scheme-handler/https=recording-browser.desktop\n")
    return record


def opened_addresses(record):
    if not os.path.exists(record):
        return []
    with open(record) as f:
        return f.read().splitlines()


def log_in_to_game(test, **options):
    """A session with openbox and the docked tray, the launcher logged in, its game window
    up. The site is reached through a recording proxy (s.gated.requests). The session's web
    browser only records what it is asked to open (s.opened)."""
    s = test.session(window_manager=True, gated_paths=[], **options)
    s.opened = install_recording_browser(s)
    start_tray(s)
    app = s.start_launcher(env=dict(DEBUG_ENV, GDK_BACKEND=PLAYERS_GDK_BACKEND))
    win = harness.wait_login_page(s, timeout=90)
    harness.log_in(s, win, "demo", "demo123")
    game = game_window(s)
    return s, app, game


def answer(s, caption, ok):
    """Answers the launcher's message box titled `caption`: OK by its button, cancel by
    Escape. Returns once the box has gone."""
    box = s.find_window(caption)
    if ok:
        s.click(box.x + BOX_OK[0], box.y + BOX_OK[1])
    else:
        s.focus(box)
        s.key("Escape")
    s.wait_window_gone(box)


def open_tray_menu(s, icon):
    """Right click on the icon; returns once the menu has appeared."""
    before = viewable_top_windows(s)
    s.click(icon.x + icon.width // 2, icon.y + icon.height // 2, button=3)
    s.wait_until(lambda: viewable_top_windows(s) - before, "the tray menu")


def web_process(app, kind):
    """The launcher's WebKit helper process of `kind` ("Network" or "Web")."""
    for pid in harness.process_tree(app.pid)[1:]:
        words = harness.command_line(pid)
        if words and os.path.basename(words[0]) == "WebKit%sProcess" % kind:
            return pid
    raise AssertionError("the launcher has no WebKit%sProcess" % kind)


def who_is(s, cookie):
    """What the demo site's /whoami says for a request carrying `cookie`."""
    request = urllib.request.Request(s.real_site_url + "/whoami", headers={"Cookie": cookie})
    with urllib.request.urlopen(request, timeout=30) as reply:
        return reply.read().decode("utf-8")


def saves_reported(s, since=0):
    """The saves the game page reported from its local storage, oldest first."""
    found = []
    for i, (method, target, headers) in enumerate(s.gated.requests):
        parts = urllib.parse.urlsplit(target)
        if i >= since and method == "GET" and parts.path == "/saved":
            found += urllib.parse.parse_qs(parts.query).get("value", [])
    return found


def requests_for(s, path, since=0):
    return [(i, headers) for i, (method, target, headers) in enumerate(s.gated.requests)
            if i >= since and method == "GET" and target.split("?")[0] == path]


# ---------------------------------------------------------------------------- tests

class GameWindowTest(harness.TestCase):

    @staticmethod
    def drag(s, x, y):
        """Presses at (x, y), moves the pointer by (60, 40) in steps, releases."""
        s.press(x, y)
        for step in range(1, 5):
            s.move(x + 15 * step, y + 10 * step)
        s.release()

    def test_layouts_hotkeys_and_the_game_page(self):
        s, app, game = log_in_to_game(self)

        # Maximised: the work area's size at the screen origin, showing the animated game.
        _, _, ww, wh = work_area(s)
        maximised = (0, 0, ww, wh)
        s.wait_until(lambda: geometry(game) == maximised, "the maximised game window")
        s.wait_until(lambda: strip_shown(s, game), "the title strip")
        s.wait_until(lambda: animating(s, game), "the game page to animate", timeout=60)
        s.screenshot("maximised")
        # The page the login handed on, fetched once: by the game window, not by the login.
        self.assertEqual(len(requests_for(s, GAME_PATH)), 1, s.gated.requests)

        # Restore button: 1000 x 700 centred. The strip drags the restored window; a double
        # click on it maximises again, and then the strip no longer drags.
        s.click(*strip_button(game, 57, 28))
        x0, y0 = (harness.SCREEN[0] - 1000) // 2, (harness.SCREEN[1] - 700) // 2
        s.wait_until(lambda: geometry(game) == (x0, y0, 1000, 700), "the restored layout")
        s.screenshot("restored")
        self.drag(s, x0 + 350, y0 + 12)
        s.wait_until(lambda: geometry(game) == (x0 + 60, y0 + 40, 1000, 700), "the drag")
        s.move(game.x + 350, game.y + 12)
        s.run_x(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        s.wait_until(lambda: geometry(game) == maximised, "the double click to maximise")
        self.drag(s, 350, 12)
        self.assertEqual(geometry(game), maximised)

        # Another program takes the keyboard: F11 leaves the layout alone, the boss key (F10)
        # hides and shows the game window all the same.
        probe = s.start_probe("ff00ff", (0, 0, 40, 40))
        probe_id = int(s.run_x(["xdotool", "search", "--name", "^qelmar-probe$"]).split()[0])
        s.run_x(["xdotool", "windowfocus", "--sync", str(probe_id)])
        s.wait_until(lambda: "0x0" in s.run_x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]),
                     "the game window to be inactive")
        s.key("F11", "F10")
        s.wait_until(lambda: not game.is_viewable(), "the boss key to hide the game window")
        s.key("F10")
        s.wait_until(game.is_viewable, "the boss key to show the game window again")
        # The keys arrive in order, so F11 had its turn before the window was hidden.
        self.assertEqual(geometry(game), maximised)
        self.assertNotIn("FULLSCREEN", wm_state(s, game))
        probe.stop()

        # Full screen while the game window is active; Escape does not leave it, F11 does.
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.wait_active(game)
        s.key("F11")
        s.wait_until(lambda: geometry(game) == (0, 0) + harness.SCREEN, "full screen")
        s.wait_until(lambda: not strip_shown(s, game), "the page to cover the strip")
        s.screenshot("full-screen")
        s.key("Escape", "F11")
        s.wait_until(lambda: geometry(game) == maximised, "back to maximised")
        s.wait_until(lambda: strip_shown(s, game), "the title strip back")

        # A right click on the page opens no menu. Space pauses the game, and the page takes
        # its input in order: once the game stands still the right click has had its turn.
        before = viewable_top_windows(s)
        x, y, w, h = canvas_box(game)
        s.click(x + w // 2, y + h // 2)
        s.click(x + w // 2, y + h // 2, button=3)
        s.key("space")
        s.wait_until(lambda: standing_still(s, game), "the game to pause")
        s.screenshot("after-right-click")
        self.assertEqual(viewable_top_windows(s) - before, set())
        s.key("space")
        s.wait_until(lambda: animating(s, game), "the game to go on")

        # A link that asks for a new window opens in the system's web browser; the game page
        # stays and goes on.
        s.click(385, 30 + 18)
        help_page = "%s/help/" % s.site_url
        s.wait_until(lambda: "单击事件:" + help_page in app.output(), "the help link's click")
        s.wait_until(lambda: opened_addresses(s.opened) == [help_page],
                     "the browser to be asked for the help page")
        s.wait_until(lambda: opened_addresses(s.opened + ".backend") == [PLAYERS_GDK_BACKEND],
                     "the browser's GDK_BACKEND to be the player's")
        s.wait_until(lambda: animating(s, game), "the game to go on beside the new window")

        # A click on the picture inside the banner link logs the link's target.
        s.click(game.x + (game.width - 800) // 2 + 120, game.y + 30 + 570)
        line = "单击事件:%s/news/?from=banner" % s.site_url
        s.wait_until(lambda: line in app.output(), "the link click line")

    def test_cache_cleaning_under_the_mask(self):
        s, app, game = log_in_to_game(self)
        _, _, ww, wh = work_area(s)
        s.wait_until(lambda: geometry(game) == (0, 0, ww, wh), "the maximised game window")
        s.wait_until(lambda: animating(s, game), "the game page to animate", timeout=60)
        # The page's script came from the site once, into an empty cache; the page keeps a
        # save in its local storage.
        self.assertEqual(len(requests_for(s, "/static/game.js")), 1)
        save = s.wait_until(lambda: saves_reported(s), "the page's save")[0]
        cookie = requests_for(s, GAME_PATH)[-1][1].get("cookie", "")
        self.assertEqual(who_is(s, cookie), "demo")

        # A first cleaning names the cleaned folder, inside the launcher's cache folder.
        s.click(*strip_button(game, 346, 78))
        m = s.wait_until(lambda: re.search(r"临时文件夹路径为:(.*)", app.output()),
                         "the cleaned folder")
        cache = m.group(1).strip()
        self.assertTrue(cache.startswith(s.env["XDG_CACHE_HOME"] + "/"), cache)
        s.wait_until(lambda: not s.windows(MASK_TITLE), "the mask to go")
        self.assertIn("*******第一次查找缓存:未找到缓存。************", app.output())
        self.assertIn("开始清理%s文件夹" % cache, app.output())

        # Files in the cache, and the browser's cache filled again by a refresh.
        planted = os.path.join(cache, "WebKitCache", "planted")
        os.makedirs(planted, exist_ok=True)
        for i in range(50):
            with open(os.path.join(planted, "entry%02d.bin" % i), "wb") as f:
                f.write(b"x" * 64)
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.wait_active(game)
        seen = len(s.gated.requests)
        s.key("F5")
        s.wait_until(lambda: requests_for(s, GAME_PATH, seen), "the refreshed page")
        s.wait_until(lambda: animating(s, game), "the refreshed page to animate")

        # A second cleaning, held up while WebKit's network process is stopped: the mask
        # covers the window, dark, its spinner turning, the page's buttons out of reach.
        network = web_process(app, "Network")
        os.kill(network, signal.SIGSTOP)
        try:
            s.click(*strip_button(game, 346, 78))
            mask = s.find_window(MASK_TITLE)
            s.wait_until(lambda: geometry(mask) == geometry(game), "the mask over the window")
            shot = s.screenshot("mask")
            self.assertTrue(all(max(shot.pixel(x, y)) < 60
                                for x, y in ((5, 5), (ww - 5, 5), (ww // 2, wh - 5))))
            cx, cy = (ww - SPINNER) // 2, (wh - SPINNER) // 2 - 40
            spinner = (cx, cy, SPINNER, SPINNER)
            s.wait_until(lambda: changed_points(s.screenshot(), s.screenshot(), spinner, 2),
                         "the spinner to turn")
            # The restore button under the mask cannot be reached, and the keyboard is the
            # mask's: neither F11 (full screen) nor F5 (reload) acts under it.
            s.click(*strip_button(game, 57, 28))
            self.assertTrue(mask.is_viewable())
            before_keys = len(s.gated.requests)
            s.key("F11")
            s.key("F5")
        finally:
            os.kill(network, signal.SIGCONT)
        s.wait_until(lambda: not mask.is_viewable(), "the mask to go", timeout=60)
        self.assertEqual(geometry(game), (0, 0, ww, wh))
        self.assertEqual(requests_for(s, GAME_PATH, before_keys), [])
        self.assertEqual(glob.glob(os.path.join(planted, "*")), [])
        self.assertIn("*******第二次查找缓存:缓存大小为:", app.output())

        # Refreshed, the page fetches its script anew without a cached copy to validate,
        # and is still logged in: the session cookie survived the cleaning.
        seen = len(s.gated.requests)
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.wait_active(game)
        s.key("F5")
        scripts = s.wait_until(lambda: requests_for(s, "/static/game.js", seen),
                               "the refreshed page to fetch its script again")
        self.assertNotIn("if-none-match", scripts[0][1])
        cookie = requests_for(s, GAME_PATH, seen)[-1][1].get("cookie", "")
        self.assertEqual(who_is(s, cookie), "demo")
        s.wait_until(lambda: animating(s, game), "the game page to animate after cleaning")
        # Its save in local storage outlived both cleanings: only the caches went.
        self.assertEqual(s.wait_until(lambda: saves_reported(s, seen), "the page's save"),
                         [save])

    def test_tray_menu_and_exit_confirmation(self):
        s, app, game = log_in_to_game(self)
        icon = tray_icon(s)

        # The menu's first item hides the window; a left click on the icon shows it again.
        open_tray_menu(s, icon)
        s.key("Down", "Return")
        s.wait_until(lambda: not game.is_viewable(), "the menu to hide the game window")
        s.click(icon.x + icon.width // 2, icon.y + icon.height // 2)
        s.wait_until(game.is_viewable, "a left click on the icon to show the window")

        # Exit from the menu asks first; cancel keeps everything.
        open_tray_menu(s, icon)
        s.key("Down", "Down", "Down", "Return")
        answer(s, EXIT_CAPTION, ok=False)
        self.assertTrue(app.running())
        self.assertTrue(game.is_viewable())

        # Alt+F4 in full screen asks, and whatever the answer leaves full screen.
        _, _, ww, wh = work_area(s)
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.wait_active(game)
        s.key("F11")
        s.wait_until(lambda: geometry(game) == (0, 0) + harness.SCREEN, "full screen")
        s.key("alt+F4")
        answer(s, EXIT_CAPTION, ok=False)
        s.wait_until(lambda: geometry(game) == (0, 0, ww, wh), "full screen to end")
        self.assertTrue(app.running())

        # Alt+F4 again, answered OK, ends the launcher and takes the icon with it.
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.wait_active(game)
        s.key("alt+F4")
        answer(s, EXIT_CAPTION, ok=True)
        self.assertEqual(app.wait_exit(), 0, app.errors())
        s.wait_until(lambda: not [w for w in s.windows(TITLE) if w.width < 64],
                     "the tray icon to go")

    def test_server_selection_restarts_at_the_login_window(self):
        s, app, game = log_in_to_game(self)
        # Cancel keeps the game.
        s.click(*strip_button(game, 493, 59))
        answer(s, SERVER_CAPTION, ok=False)
        self.assertTrue(app.running())
        # OK starts the launcher anew, which shows the login window, and ends this one.
        s.click(*strip_button(game, 493, 59))
        answer(s, SERVER_CAPTION, ok=True)
        self.assertEqual(app.wait_exit(), 0, app.errors())
        win = harness.wait_login_page(s, timeout=90)
        self.assertEqual((win.width, win.height), (660, 399))
        self.assertFalse(game.is_viewable())

    def test_the_game_window_opens_while_its_page_is_held_back(self):
        # The game page's answer is held: the window opens all the same, with its strip, and
        # the page shows once it comes, with the keyboard (space pauses the game) although
        # the window asked for the page's focus before there was a page to show.
        s = self.session(window_manager=True, gated_paths=[GAME_PATH])
        app = s.start_launcher(env=DEBUG_ENV)
        win = harness.wait_login_page(s, timeout=90)
        harness.log_in(s, win, "demo", "demo123")
        s.wait_until(s.gated.held.is_set, "the game page's request at the gate")
        game = game_window(s)
        s.wait_until(lambda: strip_shown(s, game), "the title strip")
        s.screenshot("held")
        self.assertFalse(animating(s, game))
        s.gated.open()
        s.wait_until(lambda: animating(s, game), "the game page to animate", timeout=60)
        s.key("space")
        s.wait_until(lambda: standing_still(s, game), "the game to pause")
        self.assertEqual(len(requests_for(s, GAME_PATH)), 1, s.gated.requests)
        self.assertTrue(app.running(), app.errors())

    def test_a_game_page_that_does_not_load_shows_the_launchers_page_until_retried(self):
        s = self.session(window_manager=True, switchable_site="up")
        # The site goes down as soon as it has answered the login.
        s.switchable.go_down_after("POST", harness.LOGIN_PATH)
        app = s.start_launcher(env=DEBUG_ENV)
        win = harness.wait_login_page(s, timeout=90)
        harness.log_in(s, win, "demo", "demo123")
        game = game_window(s)
        _, _, ww, wh = work_area(s)
        s.wait_until(lambda: geometry(game) == (0, 0, ww, wh), "the maximised game window")
        page = (game.x, game.y + 30, game.width, game.height - 30)
        button = s.wait_until(lambda: harness.error_page_button(s.screenshot(), page),
                              "the launcher's page in the game window")
        s.screenshot("error-page")
        self.assertTrue(harness.dark_red(s.screenshot().pixel(game.x + 5, game.y + 40)))
        failed = "game page %s%s?server=1 did not load" % (s.switchable.url, GAME_PATH)
        self.assertEqual(app.errors().count(failed), 1, app.errors())

        # A refresh (F5) asks for the game address again, not for the error page.
        s.run_x(["xdotool", "windowactivate", "--sync", str(game.id)])
        s.wait_active(game)
        s.key("F5")
        s.wait_until(lambda: app.errors().count(failed) == 2, "the refresh to try again")
        s.wait_until(lambda: harness.error_page_button(s.screenshot(), page) == button,
                     "the launcher's page again")
        self.assertEqual(s.switchable.asked_for(GAME_PATH), 0)

        # The site is back: the button loads the game address, and the game runs.
        s.switchable.up()
        s.click(*button)
        s.wait_until(lambda: animating(s, game), "the game page to animate", timeout=60)
        s.screenshot("game")
        self.assertEqual(s.switchable.asked_for(GAME_PATH), 1)
        # The button is the page's own, not a link of the game's.
        self.assertNotIn("单击事件", app.output())
        self.assertTrue(app.running(), app.errors())


if __name__ == "__main__":
    harness.main()
