#!/usr/bin/python3
"""The Linux edition in a Wayland session, end to end: a headless weston, with XWayland as
its X server or with none, the launcher against the demo site. What the harness can drive
there (keys sent to a window, no pointer) is told in harness.Session."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import LOGIN_TITLE, PAGE_RECT  # noqa: E402

GREEN = (0, 255, 0)
# The minimise and close buttons, left, top, right, bottom in the window.
BUTTONS = [(607, 2, 627, 22), (630, 0, 655, 25)]
GAME_REQUEST = '"GET /play_gamecode/somu/?server=1 HTTP/1.1"'
NO_X = ("qelmar: cannot open the X display (%s); the launcher needs an X server"
        " (XWayland in a Wayland session)")


def raster(rects, width, height):
    """The pixels the rectangles cover, as a set of (x, y) inside width x height."""
    covered = set()
    for x, y, w, h in rects:
        for yy in range(max(y, 0), min(y + h, height)):
            for xx in range(max(x, 0), min(x + w, width)):
                covered.add((xx, yy))
    return covered


def animating(s, game):
    """The logged-in game page draws its falling stars: two pictures in a row differ in its
    canvas (800 wide, centred, below the title strip and the page's top bar)."""
    left, top = game.x + (game.width - 800) // 2 + 100, game.y + 30 + 51 + 60
    first, second = s.shot(game), s.shot(game)
    return sum(1 for y in range(top, top + 300, 6) for x in range(left, left + 600, 6)
               if first.pixel(x, y) != second.pixel(x, y)) > 20


class WaylandSessionTest(harness.TestCase):

    def test_the_login_window_is_a_shaped_x11_window_and_its_login_opens_the_game(self):
        s = self.session(wayland=True)
        # Every Wayland message a process of the launcher exchanged, the web engine's
        # processes among them, would show on its stderr.
        app = s.start_launcher(env={"WAYLAND_DEBUG": "client"})
        # Found through XWayland: an X11 window, its page drawn by the web engine.
        win = harness.wait_login_page(s)
        s.shot(win, "login")
        self.assertEqual((win.width, win.height), (660, 399))

        # See-through and click-through exactly where the background is the key green,
        # but for the page and the two buttons on top of it.
        bg = harness.login_background()
        keep = [(left, top, right - left, bottom - top)
                for left, top, right, bottom in [PAGE_RECT] + BUTTONS]
        on_top = raster(keep, bg.width, bg.height)
        expected = {(x, y) for y in range(bg.height) for x in range(bg.width)
                    if bg.pixel(x, y) != GREEN or (x, y) in on_top}
        self.assertGreater(bg.width * bg.height - len(expected), 2000)  # there is green
        for kind in ("bounding", "input"):
            shape = raster(harness.window_shape(s, win, kind), win.width, win.height)
            self.assertEqual(sorted(shape - expected)[:10], [], kind)
            self.assertEqual(sorted(expected - shape)[:10], [], kind)

        harness.log_in(s, win, "demo", "demo123")
        s.wait_window_gone(win)
        game = s.wait_until(lambda: [w for w in s.windows(LOGIN_TITLE) if w.width > 700],
                            "the game window", 60)[0]
        s.wait_until(lambda: GAME_REQUEST in s.site_log(), "the game page's request")
        s.wait_until(lambda: animating(s, game), "the game page to animate", 60)
        s.shot(game, "game")
        self.assertIn("login ok for 'demo'", s.site_log())
        self.assertEqual(s.site_log().count("/play_gamecode"), 1, s.site_log())
        self.assertTrue(app.running(), app.errors())
        self.assertEqual([l for l in app.errors().splitlines() if "wl_display" in l][:3], [])

    def test_without_an_x_server_the_window_modes_say_so_and_the_others_run(self):
        s = self.session(wayland=True, xwayland=False)
        self.assertNotIn("DISPLAY", s.env)
        data = harness.data_folder(s)
        installed = os.path.join(data, "qelmar")
        os.makedirs(os.path.join(data, "res"))
        shutil.copy(harness.program("QELMAR_LAUNCHER", "qelmar"), installed)
        with open(os.path.join(data, "res", "systemset.ini"), "w") as f:
            f.write("[hotkey]\n")
        log = os.path.join(data, "res", "update.log")
        dead = ":%d" % (200 + os.getpid() % 500)  # no server behind it (checked below)
        self.assertFalse(os.path.exists("/tmp/.X11-unix/X" + dead[1:]))

        def refusal_logged():
            with open(log, encoding="utf-16-le") as f:  # the update log is UTF-16
                self.assertIn("Target not in data folder:/elsewhere/qelmar", f.read())

        def uninstalled():
            self.assertFalse(os.path.exists(installed))
            self.assertFalse(os.path.exists(os.path.join(data, "res")))

        # args, environment, exit code, the one line on stderr (None: nothing at all), what
        # else it did.
        cases = [
            ("normal start", [], {}, 1, NO_X % "DISPLAY is not set", None),
            ("the player asks GDK for Wayland", [], {"GDK_BACKEND": "wayland"}, 1,
             NO_X % "DISPLAY is not set", None),
            ("DISPLAY names no server", [], {"DISPLAY": dead}, 1,
             NO_X % ('DISPLAY="%s"' % dead), None),
            ("the uninstall's question", ["-u"], {}, 1, NO_X % "DISPLAY is not set", None),
            # The hand-over's check and log need no display; the login after it does.
            ("a hand-over refused", ["-d", "/elsewhere/qelmar"], {}, 1,
             NO_X % "DISPLAY is not set", refusal_logged),
            ("the uninstall's second stage", ["-u", installed], {}, 0, None, uninstalled),
        ]
        for name, args, env, code, line, then in cases:
            with self.subTest(name):
                # Every Wayland message the launcher exchanged would show on stderr.
                env = dict(env, WAYLAND_DEBUG="client")
                app = s.start_launcher(args, env=env, name="".join(c if c.isalnum() else "-" for c in name))
                self.assertEqual(app.wait_exit(), code, app.errors())
                self.assertEqual(app.errors().splitlines(), [line] if line else [])
                if then:
                    then()

if __name__ == "__main__":
    harness.main()
