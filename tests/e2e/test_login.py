#!/usr/bin/python3
"""The login window of the Linux edition, end to end: the launcher against the demo site on
Xvfb, driven with xdotool, checked on the screen, in its output and in the site's log."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import LOGIN_PATH, LOGIN_TITLE  # noqa: E402

GREEN = (0, 255, 0)
PROBE = (255, 0, 255)
CLOSE_CAPTION = "关闭提示"
CLOSE_BUTTON = (642, 12)      # middle of the close button, in the window
MINIMISE_BUTTON = (617, 12)   # middle of the minimise button
GAME_REQUEST = '"GET /play_gamecode/somu/?server=1 HTTP/1.1"'


def key_points(bg, rows, want_green, step=7):
    """Points of the background in `rows` that are (or are not) the key green."""
    return [(x, y) for y in rows for x in range(0, bg.width, step)
            if (bg.pixel(x, y) == GREEN) == want_green]


class LoginWindowTest(harness.TestCase):

    def start(self, part=None, **options):
        self.s = self.session(part, **options)
        self.app = self.s.start_launcher()
        return self.s

    def assert_still_open(self, win):
        self.assertTrue(self.app.running(), self.app.errors())
        self.assertTrue(win.is_viewable())
        self.assertNotIn("/play_gamecode", self.s.site_log())

    def assert_game_opened(self, win):
        """The login window has gone and the game window shows the address the login
        handed on. The site was asked for it once, by the game window: the login page's
        own navigation there was stopped."""
        self.s.wait_window_gone(win)
        self.s.wait_until(lambda: [w for w in self.s.windows(LOGIN_TITLE) if w.width > 700],
                          "the game window", 60)
        self.s.wait_until(lambda: GAME_REQUEST in self.s.site_log(), "the game page's request")
        self.assertEqual(self.s.site_log().count("/play_gamecode"), 1, self.s.site_log())
        self.assertTrue(self.app.running(), self.app.errors())

    def test_green_areas_are_see_through_and_click_through(self):
        s = self.session()
        probe = s.start_probe("ff00ff")
        self.s = s
        self.app = s.start_launcher()
        win = harness.wait_login_page(s)
        self.assertEqual((win.width, win.height), (660, 399))
        shot = s.screenshot("login-over-magenta")
        bg = harness.login_background()

        top_strip, bottom_strip = range(0, 20, 3), range(382, 399, 2)
        green = key_points(bg, top_strip, True) + key_points(bg, bottom_strip, True)
        solid = key_points(bg, top_strip, False) + key_points(bg, bottom_strip, False)
        self.assertGreater(len(green), 500)
        self.assertGreater(len(solid), 50)  # the ornament and the advice text
        buttons = [(607, 2, 627, 22), (630, 0, 655, 25)]
        solid = [(x, y) for x, y in solid
                 if not any(l <= x < r and t <= y < b for l, t, r, b in buttons)]
        for x, y in green:
            self.assertEqual(shot.pixel(win.x + x, win.y + y), PROBE, (x, y))
        for x, y in solid:
            self.assertEqual(shot.pixel(win.x + x, win.y + y), bg.pixel(x, y), (x, y))

        # Presses on the see-through parts reach the window below; one on the advice text
        # (the window's own surface) does not.
        text = next(p for p in solid if p[1] >= 382)
        s.click(win.x + text[0], win.y + text[1])
        through = [(40, 5), (300, 12), next(p for p in green if p[1] >= 382)]
        for x, y in through:
            s.click(win.x + x, win.y + y)
        expected = ["press %d %d" % (win.x + x, win.y + y) for x, y in through]
        s.wait_until(lambda: len(probe.lines()) >= 1 + len(expected), "the probe's presses")
        self.assertEqual(probe.lines()[1:], expected)
        self.assert_still_open(win)

    def test_the_page_is_hidden_until_it_has_loaded_and_the_update_check_returned(self):
        s = self.session(gated_paths=[LOGIN_PATH], gated_api_paths=["/clientversion.php"])
        self.s = s
        self.app = s.start_launcher()
        win = s.find_window(LOGIN_TITLE)
        s.wait_until(s.gated.held.is_set, "the login page to be asked for")
        # The window is up, its page still on the way: the background shows unchanged.
        shot = s.wait_until(lambda: (lambda sh: sh if harness.background_showing(sh, win)
                                     else None)(s.screenshot()), "the background to show")
        s.screenshot("while-loading")
        self.assertFalse(harness.page_shown(shot, win))
        # The launcher's version, in gold in the lower right corner, shows until the page
        # covers it.
        bg = harness.login_background()
        corner = [(x, y) for x in range(600, 660) for y in range(366, 381)]
        changed = [shot.pixel(win.x + x, win.y + y) for x, y in corner
                   if shot.pixel(win.x + x, win.y + y) != bg.pixel(x, y)]
        self.assertTrue(any(abs(r - 203) + abs(g - 174) + abs(b - 91) < 60
                            for r, g, b in changed), changed)
        s.gated.open()
        # The page has loaded and the update asks the interface server: still hidden.
        s.wait_until(s.gated_api.held.is_set, "the update check")
        self.assertTrue(harness.background_showing(s.screenshot("checking-update"), win))
        s.gated_api.open()
        s.wait_until(lambda: harness.page_shown(s.screenshot(), win), "the page to show")
        s.screenshot("loaded")
        self.assert_still_open(win)

    def test_a_login_hands_on_the_game_address_and_ends_the_window(self):
        s = self.start()
        win = harness.wait_login_page(s)
        s.screenshot("page")
        # The window installed the launcher while it was set up.
        res = os.path.join(harness.data_folder(s), "res")
        self.assertTrue(os.path.isfile(os.path.join(res, "systemset.ini")), os.listdir(s.home))
        harness.log_in(s, win, "demo", "demo123")
        self.assert_game_opened(win)
        self.assertIn("login ok for 'demo'", s.site_log())

    def test_an_unreachable_site_shows_the_launchers_page_whose_button_retries(self):
        s = self.session(switchable_site="down")
        self.s = s
        self.app = s.start_launcher()
        login = s.switchable.url + LOGIN_PATH
        # The launcher's own page takes the page's place: shown like a loaded page, once
        # the update check has run.
        win = harness.wait_login_page(s, focus=False)
        left, top, right, bottom = harness.PAGE_RECT
        page = (win.x + left, win.y + top, right - left, bottom - top)
        # The window's first frame can pass for a page; the page itself follows at once.
        s.wait_until(lambda: harness.error_page_button(s.screenshot(), page) is not None,
                     "the launcher's page with its button")
        shot = s.screenshot("error-page")
        button = harness.error_page_button(shot, page)
        self.assertIsNotNone(button, "no retry button on the page")
        for x, y in ((left + 4, top + 4), (right - 5, top + 4), (left + 4, bottom - 5),
                     (right - 5, bottom - 5), ((left + right) // 2, top + 10)):
            self.assertTrue(harness.dark_red(shot.pixel(win.x + x, win.y + y)), (x, y))
        self.assert_still_open(win)
        self.assertIn(login + " did not load", self.app.errors())
        self.assertEqual(len(s.api_requests("check")), 1, s.api_requests())

        # Pressed while the site is still down, the button shows the page again; the update
        # check is not run again.
        s.click(*button)
        s.wait_until(lambda: self.app.errors().count(login + " did not load") == 2,
                     "the second attempt")
        s.wait_until(lambda: harness.error_page_button(s.screenshot(), page) == button,
                     "the page again")
        self.assertEqual(s.switchable.requests, [])

        # The site is back: the button brings the login page, and the login goes through.
        s.switchable.up()
        s.click(*button)
        s.move(win.x + 200, win.y + 200)
        s.focus(win)
        s.wait_until(lambda: harness.account_field_focused(s.screenshot(), win),
                     "the login page")
        s.screenshot("login-page")
        self.assertEqual(s.switchable.asked_for(LOGIN_PATH), 1)
        harness.log_in(s, win, "demo", "demo123")
        self.assert_game_opened(win)
        self.assertEqual(len(s.api_requests("check")), 1, s.api_requests())

    def test_a_failed_login_keeps_the_window_and_hands_on_nothing(self):
        s = self.start()
        win = harness.wait_login_page(s)
        before = s.screenshot()
        harness.log_in(s, win, "demo", "wrong")
        s.wait_until(lambda: "login refused for 'demo'" in s.site_log(), "the refusal")
        # The page comes back with its error message.
        panel = [(x, y) for x in range(400, 640, 8) for y in range(150, 330, 6)]
        s.wait_until(lambda: (lambda sh: harness.page_shown(sh, win) and any(
            sh.pixel(win.x + x, win.y + y) != before.pixel(win.x + x, win.y + y)
            for x, y in panel) and harness.account_field_focused(sh, win))(s.screenshot()),
            "the page with the error")
        s.screenshot("refused")
        self.assert_still_open(win)
        # The update ran once, for the first page only.
        self.assertEqual(len(s.api_requests("check")), 1, s.api_requests())
        # The window still logs in afterwards.
        s.key("ctrl+a", "BackSpace")
        harness.log_in(s, win, "demo", "demo123")
        self.assert_game_opened(win)

    def test_enter_and_escape_do_not_close_the_window(self):
        s = self.start()
        win = harness.wait_login_page(s)
        s.key("Escape", "Escape", "KP_Enter", "Return")
        # Enter sent the empty form; the site answered with the login page again.
        s.wait_until(lambda: "login refused: empty account or password" in s.site_log(),
                     "the empty form to arrive")
        s.wait_until(lambda: harness.page_shown(s.screenshot(), win), "the page to come back")
        s.key("Escape")
        s.screenshot("after-keys")
        self.assert_still_open(win)

    def test_tab_and_the_editing_shortcuts_work_in_the_page_fields(self):
        # Each sequence logs in only when every key in it did its work in the form's fields.
        sequences = {
            # select all and cut the account, paste it as the password
            "cut": [("type", "demo123"), ("key", "ctrl+a"), ("key", "ctrl+x"),
                    ("type", "demo"), ("key", "Tab"), ("key", "ctrl+v")],
            # select all and copy the account, type over it, paste as the password
            "copy": [("type", "demo123"), ("key", "ctrl+a"), ("key", "ctrl+c"),
                     ("type", "demo"), ("key", "Tab"), ("key", "ctrl+v")],
        }
        for name, steps in sequences.items():
            with self.subTest(name):
                s = self.start(name)
                win = harness.wait_login_page(s)
                for kind, value in steps:
                    (s.type_text if kind == "type" else s.key)(value)
                s.screenshot("filled-by-" + name)
                s.key("Return")
                self.assert_game_opened(win)
                self.s.close()

    def test_the_top_band_drags_the_window_and_the_page_does_not(self):
        s = self.start()
        win = harness.wait_login_page(s)
        x0, y0 = win.x, win.y

        # A press in the page below the band selects, it does not move the window.
        s.press(x0 + 150, y0 + 120)
        s.move(x0 + 210, y0 + 160)
        s.release()
        self.assertEqual((win.refresh().x, win.y), (x0, y0))

        # Over the page's top rows (inside the band) the window follows the pointer.
        s.press(x0 + 150, y0 + 30)
        for step in range(1, 5):
            s.move(x0 + 150 + 15 * step, y0 + 30 + 10 * step)
        s.release()
        s.wait_until(lambda: (win.refresh().x, win.y) == (x0 + 60, y0 + 40), "the window to move")
        s.screenshot("dragged")

        # So does any visible part of the window's own surface: the advice text at the bottom.
        bg = harness.login_background()
        tx, ty = next((x, y) for y in range(385, 399) for x in range(0, 660)
                      if bg.pixel(x, y) != GREEN)
        x1, y1 = win.x, win.y
        s.press(x1 + tx, y1 + ty)
        for step in range(1, 5):
            s.move(x1 + tx - 10 * step, y1 + ty - 20 * step)
        s.release()
        s.wait_until(lambda: (win.refresh().x, win.y) == (x1 - 40, y1 - 80), "the window to move")
        self.assert_still_open(win)

    def test_the_minimise_button_minimises_and_does_not_drag(self):
        s = self.start(window_manager=True)
        win = harness.wait_login_page(s)
        s.wait_active(win)
        x0, y0 = win.x, win.y
        # A press on the button inside the dragging band is the button's, not a drag.
        s.press(x0 + MINIMISE_BUTTON[0], y0 + MINIMISE_BUTTON[1])
        s.move(x0 + MINIMISE_BUTTON[0] + 2, y0 + MINIMISE_BUTTON[1] + 1)
        s.move(x0 + MINIMISE_BUTTON[0], y0 + MINIMISE_BUTTON[1])
        s.release()
        s.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in s.run_x(
            ["xprop", "-id", str(win.id), "_NET_WM_STATE"]), "the window to be minimised")
        self.assertTrue(self.app.running())
        s.run_x(["xdotool", "windowactivate", "--sync", str(win.id)])
        self.assertEqual((win.refresh().x, win.y), (x0, y0))
        self.assert_still_open(win)

    def test_close_asks_and_only_ok_ends_the_process(self):
        s = self.start(window_manager=True)
        win = harness.wait_login_page(s)
        s.wait_active(win)
        x0, y0 = win.x, win.y
        answers = [
            ("Cancel", (179, 83)),
            ("the cross", (241, 14)),
        ]
        for name, (bx, by) in answers:
            with self.subTest(name):
                # A press on the close button (inside the dragging band) is the button's.
                s.press(x0 + CLOSE_BUTTON[0], y0 + CLOSE_BUTTON[1])
                s.move(x0 + CLOSE_BUTTON[0] + 1, y0 + CLOSE_BUTTON[1] + 2)
                s.move(x0 + CLOSE_BUTTON[0], y0 + CLOSE_BUTTON[1])
                s.release()
                box = s.find_window(CLOSE_CAPTION)
                s.screenshot("close-question")
                self.assertEqual((box.width, box.height), (256, 110))
                s.click(box.x + bx, box.y + by)
                s.wait_window_gone(box)
                self.assertEqual((win.refresh().x, win.y), (x0, y0))
                self.assert_still_open(win)

        # The window manager's close (Alt+F4) asks the same; OK ends the launcher.
        s.move(win.x + 200, win.y + 200)
        s.focus(win)
        s.wait_active(win)
        # A key sent while the machine is busy can go astray before the window manager
        # sees it; the same press again is harmless while no box is up.
        box = None
        for _ in range(3):
            s.key("alt+F4")
            try:
                box = s.find_window(CLOSE_CAPTION, timeout=10)
                break
            except harness.HarnessError:
                s.focus(win)
        self.assertIsNotNone(box, "Alt+F4 never asked the close question")
        s.screenshot("alt-f4-question")
        s.click(box.x + 77, box.y + 83)    # OK
        self.assertEqual(self.app.wait_exit(), 0, self.app.errors())
        self.assertEqual(self.app.output(), "")


if __name__ == "__main__":
    harness.main()
