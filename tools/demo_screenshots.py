#!/usr/bin/python3
"""Runs the Linux edition against the demo servers on a private Xvfb screen, logs in with the
demo account and writes a screenshot of each step into a folder.

    /usr/bin/python3 tools/demo_screenshots.py --out DIR [--launcher PATH]

Steps: 01 the login window while its page is still loading (the page request is held back
until the shot is taken), 02 the page loaded, 03 the account and password typed in, 04 after
the login, when the launcher has handed on the game address (printed on stdout).
Uses the end-to-end harness (tests/e2e/harness.py): Xvfb, the demo servers on free ports,
a private HOME; everything is stopped at the end.
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    parser.add_argument("--launcher", help="the launcher to run (default: the Linux build)")
    args = parser.parse_args()
    if args.launcher:
        os.environ["QELMAR_LAUNCHER"] = os.path.abspath(args.launcher)
    out = os.path.abspath(args.out)

    s = harness.Session("demo", gated_paths=[harness.LOGIN_PATH], artifacts=out)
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
        status = app.wait_exit(60)
        s.screenshot("after-login")
        print(app.output(), end="")
        if status != 0 or "game address:" not in app.output():
            sys.stderr.write("demo: the login did not hand on a game address (status %d)\n%s"
                             % (status, app.errors()))
            return 1
    finally:
        s.close()
    print("Screenshots of each step are in %s" % out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
