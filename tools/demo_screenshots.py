#!/usr/bin/python3
"""Runs the Linux edition against the demo servers on a private Xvfb screen, logs in with the
demo account and writes a screenshot of each step into a folder.

    /usr/bin/python3 tools/demo_screenshots.py --out DIR [--launcher PATH] [--scale N]

Steps: 01 the login window while its page is still loading (the page request is held back
until the shot is taken), 02 the page loaded, 03 the account and password typed in, 04 the
game window after the login, the game page drawn in it.
Uses the end-to-end harness (tests/e2e/harness.py): Xvfb, the demo servers on free ports,
a private HOME; everything is stopped at the end. With --scale N the screen shows N device
pixels per logical pixel (GDK_SCALE=N, a screen N times as large).
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402

SKY = (38, 35, 90)   # a colour of the sky the game page's script paints on its canvas


def game_drawn(shot, win):
    """The game page shows in the game window: its canvas has the game's sky on it."""
    strip = 30 * win.session.scale
    points = [(x, y) for x in range(win.x, win.x + win.width, 4)
              for y in range(win.y + strip, win.y + win.height, 4)]
    return sum(1 for x, y in points if shot.pixel(x, y) == SKY) > 100


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    parser.add_argument("--launcher", help="the launcher to run (default: the Linux build)")
    parser.add_argument("--scale", type=int, default=1, choices=range(1, 5),
                        help="device pixels per logical pixel (GDK_SCALE)")
    args = parser.parse_args()
    if args.launcher:
        os.environ["QELMAR_LAUNCHER"] = os.path.abspath(args.launcher)
    out = os.path.abspath(args.out)

    s = harness.Session("demo", gated_paths=[harness.LOGIN_PATH], artifacts=out,
                        scale=args.scale)
    try:
        app = s.start_launcher()
        win = s.find_window(harness.LOGIN_TITLE)
        s.wait_until(s.gated.held.is_set, "the login page to be asked for")
        s.wait_until(lambda: harness.background_showing(s.screenshot(), win),
                     "the login window to be drawn")
        s.screenshot("login-window")
        s.gated.open()
        win = harness.wait_login_page(s)
        s.screenshot("page-loaded")
        s.type_text("demo")
        s.key("Tab")
        s.type_text("demo123")
        s.screenshot("credentials")
        s.key("Return")
        try:
            game = s.wait_until(lambda: next((w for w in s.windows(harness.LOGIN_TITLE)
                                              if w.width > 700 * args.scale), None),
                                 "the game window", 60)
            s.wait_until(lambda: game_drawn(s.screenshot(), game.refresh()),
                         "the game page", 60)
        except harness.HarnessError as e:
            sys.stderr.write("demo: no game window after the login (%s)\n%s"
                             % (e, app.errors()))
            return 1
        s.screenshot("game-window")
    finally:
        s.close()
    print("Screenshots of each step are in %s" % out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
