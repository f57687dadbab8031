#!/usr/bin/python3
"""The Windows edition's tray icon in a real tray, under Wine.

Starts Xvfb with openbox and trayer, runs the test host (tests/win/trayicon_host.cpp) and
plays the player's part with xdotool, step by step as the host announces them: clicks on the
icon, the third menu item chosen with the mouse, Escape on a second menu, and looks at the
tray when the icon should come or go. Every wait is bounded; everything started is ended.

With trayer running, Wine docks the icon as a small window of class "explorer.exe" that
carries _XEMBED_INFO.

Usage: trayicon_test.py <trayicon_host.exe>
"""

import os
import queue
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "gui"))
from xsession import XSession  # noqa: E402

HOST = ""
MENU = ["隐藏/显示(F10)=32775", "清理缓存=32776", "退出=32777"]
MENU_OFFSET_X = 130
# A panel of fixed width: when the panel grows around a new icon under openbox, Wine's idea
# of where the icon's ancestors lie goes stale and clicks on the icon never reach it.
TRAYER = ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
          "64", "--height", "32"]


class Host:
    """The host program: its lines as they come, and answers to it."""

    def __init__(self, x):
        self.proc = x.spawn(["wine", HOST], stdin=subprocess.PIPE, encoding="utf-8",
                            errors="replace")
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def expect(self, word, timeout=60):
        """The next line, which must start with `word`; its remaining words."""
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("host said nothing while waiting for %r; so far: %s"
                                 % (word, self.seen))
        self.seen.append(line)
        if line is None:
            raise AssertionError("host ended while waiting for %r; so far: %s"
                                 % (word, self.seen))
        if not line.startswith(word):
            raise AssertionError("host said %r, not %r; so far: %s" % (line, word, self.seen))
        return line[len(word):].strip()

    def answer(self):
        self.proc.stdin.write("go\n")
        self.proc.stdin.flush()


def tray_icons(x):
    """Visible windows Wine docked into the tray."""
    icons = []
    for w in x.xdotool("search", "--onlyvisible", "--class", "explorer.exe").split():
        if "_XEMBED_INFO(" in x.run_quiet(["xprop", "-id", w, "_XEMBED_INFO"]):
            icons.append(w)
    return icons


def panel_in_place(x):
    panels = x.xdotool("search", "--onlyvisible", "--name", "^panel$").split()
    if len(panels) != 1:
        return False
    left, top, width, height = x.geometry(panels[0])
    return (left + width, top + height) == (x.width, x.height)


def icon_centre(x):
    found = []

    def look():
        found[:] = tray_icons(x)
        return len(found) == 1
    x.wait_for(look, "one icon in the tray", timeout=30)
    left, top, width, height = x.geometry(found[0])
    return left + width // 2, top + height // 2


def click(x, at, button):
    x.xdotool("mousemove", at[0], at[1])
    x.xdotool("click", button)


def point(words):
    a, b = words.split()
    return int(a), int(b)


class TrayIconTest(unittest.TestCase):
    def test_icon_clicks_menu_and_shell_restart(self):
        with XSession(window_manager=True) as x:
            x.procs.append(subprocess.Popen(TRAYER, env=x.env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
            x.wait_for(lambda: panel_in_place(x), "trayer's panel at the bottom right")
            host = Host(x)
            try:
                self._play(x, host)
                self.assertEqual(host.proc.wait(timeout=60), 0)
            finally:
                if host.proc.poll() is None:
                    host.proc.kill()
                    host.proc.wait()
                host.proc.stdin.close()
                host.proc.stdout.close()

    def _play(self, x, host):
        host.expect("added")
        centre = icon_centre(x)
        click(x, centre, 1)
        self.assertEqual(point(host.expect("left-down")), centre)
        click(x, centre, 3)
        self.assertEqual(point(host.expect("right-up")), centre)

        # The menu opens 130 pixels left of the cursor at its height (moved only as far as
        # it takes to stay on the screen: Wine moves it up from the bottom edge, Windows
        # opens it upwards), with the three items; the third is chosen with the mouse.
        whole, third, *texts = host.expect("menu").split("|")
        left, top, right, bottom = map(int, whole.split())
        self.assertEqual(texts, MENU)
        if right < x.width:
            self.assertEqual(left, centre[0] - MENU_OFFSET_X)
        self.assertIn(centre[1], (top, bottom) if bottom < x.height else range(top, bottom),
                      (top, bottom, centre))
        click(x, point(third), 1)
        self.assertEqual(host.expect("command"), "32777")

        # Shown without the game window, closed with Escape: no command.
        whole, _, *texts = host.expect("menu").split("|")
        self.assertEqual(whole.split()[:2], ["300", "300"])
        self.assertEqual(texts, MENU)
        x.xdotool("key", "Escape")
        host.expect("no-command")

        # The shell forgets the icon; "TaskbarCreated" brings it back, and it still answers.
        host.expect("shell-forgot")
        x.wait_for(lambda: not tray_icons(x), "the icon to leave the tray", timeout=30)
        host.answer()
        host.expect("re-added")
        centre = icon_centre(x)
        click(x, centre, 1)
        self.assertEqual(point(host.expect("left-down")), centre)

        # Removed, it stays away.
        host.expect("removed")
        x.wait_for(lambda: not tray_icons(x), "the icon to leave the tray", timeout=30)
        host.answer()
        host.expect("not-re-added")
        host.expect("done")
        self.assertEqual(tray_icons(x), [])


if __name__ == "__main__":
    HOST = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
