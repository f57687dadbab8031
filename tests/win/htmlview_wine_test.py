#!/usr/bin/python3
"""The Windows game page view with the real web browser control, under Wine.

A Wine prefix of its own in which the control is registered (made as the browser site's test
makes one), on a private Xvfb display with openbox. In it, url_recorder.exe is the program that
opens http, https, ftp, mailto and qelmar-test addresses (and Wine's own browser launcher is
given nothing to start), so that what the view hands to the system's browser is written down
instead of opened.

- htmlview_tests.exe: the view's site, events and click sink from DISPPARAMS built as the
  control builds them, and its window with the real control; its "*NoControl*" tests run again
  with the control kept from loading.
- htmlview_host.exe: the view in a window of its own, steered line by line: created and placed
  where it is put, navigated to a web server on loopback that records what it is asked
  (Wine's control sends the request, though it never completes a document), refreshed, given
  the focus, right-clicked with xdotool.

Usage: htmlview_wine_test.py --tests <htmlview_tests.exe> --host <htmlview_host.exe>
                             --recorder <url_recorder.exe>
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "browser"))
import browser_site_wine_test as site_test  # noqa: E402  (its prefix and web server)
import xvfb  # noqa: E402  (tests/xvfb.py)
from winetest import wait_for  # noqa: E402

TESTS = HOST = RECORDER = ""
WAIT = site_test.WAIT

# The schemes the recorder opens in the prefix (qelmar-test is one of the prefix's own).
RECORDED_SCHEMES = ("http", "https", "ftp", "mailto", "qelmar-test")


def wine_output(env, args, scratch):
    """What a Wine program printed. Through a file: a service process that Wine starts on the
    way would hold a pipe open after the program has ended."""
    path = os.path.join(scratch, "wine-output.txt")
    with open(path, "wb") as out:
        subprocess.run(["wine"] + args, env=env, stdin=subprocess.DEVNULL, stdout=out,
                       stderr=subprocess.DEVNULL, timeout=WAIT)
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def register_recorder(env, recorder, scratch):
    """Makes url_recorder.exe the program that opens the recorded schemes, and leaves Wine's own
    browser launcher nothing to start."""
    command = '"Z:%s" "%%1"' % recorder.replace("/", "\\")

    def reg(*args):
        subprocess.run(["wine", "reg", "add"] + list(args) + ["/f"], env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WAIT, check=True)

    reg("HKCR\\qelmar-test", "/v", "URL Protocol", "/d", "")
    for scheme in RECORDED_SCHEMES:
        reg("HKCR\\%s\\shell\\open\\command" % scheme, "/ve", "/d", command)
    for value in ("Browsers", "Mailers"):
        reg("HKCU\\Software\\Wine\\WineBrowser", "/v", value, "/d", "")
    for scheme in RECORDED_SCHEMES:
        out = wine_output(env, ["reg", "query", "HKCR\\%s\\shell\\open\\command" % scheme],
                          scratch)
        if "url_recorder.exe" not in out:
            raise AssertionError("the recorder does not open %s addresses: %s" % (scheme, out))


class Host:
    """htmlview_host.exe: send commands, read its lines."""

    def __init__(self, env, log):
        self.lines = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(["wine", HOST], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=log, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wait_line("^ready$")

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            with self.lock:
                self.lines.append(line)

    def all(self):
        with self.lock:
            return list(self.lines)

    def wait_line(self, pattern, start=0):
        found = []

        def look():
            ended = self.proc.poll() is not None and not self.reader.is_alive()
            found[:] = [l for l in self.all()[start:] if re.search(pattern, l)]
            if not found and ended:
                raise AssertionError("the host ended (%s) waiting for %r; it said %r"
                                     % (self.proc.returncode, pattern, self.all()))
            return bool(found)
        wait_for(repr(pattern), look)
        return found[0]

    def command(self, line, answer):
        """Sends a command and returns its answer: the first new line matching `answer`."""
        start = len(self.all())
        self.proc.stdin.write((line + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        return self.wait_line(answer, start)

    def state(self):
        fields = self.command("state", "^state ").split()[1:]
        return dict(f.split("=", 1) for f in fields)

    def quit(self):
        self.command("quit", "^bye$")
        self.proc.stdin.close()
        return self.proc.wait(timeout=WAIT)

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(timeout=WAIT)
        self.proc.stdout.close()
        if not self.proc.stdin.closed:
            self.proc.stdin.close()


class HtmlViewWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="qelmar-htmlview-")
        cls.procs = []
        try:
            cls.prefix = site_test.Prefix(cls.root)
            register_recorder(cls.prefix.env, RECORDER, cls.root)
            cls.xvfb, display = xvfb.start_xvfb(1280, 800)
            cls.procs.append(cls.xvfb)
            cls.env = dict(cls.prefix.env, DISPLAY=display)
            cls.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=cls.env,
                                              stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
            wait_for("openbox", lambda: "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=cls.env,
                capture_output=True, text=True).stdout)
            cls.server = site_test.RecordingServer()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "server", None):
            cls.server.stop()
        if getattr(cls, "prefix", None):
            cls.prefix.close()
        for p in reversed(cls.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(cls.root, ignore_errors=True)

    def run_tests(self, name, env, gtest_filter):
        # Into a file: Wine's service processes would keep a pipe open after the program ends.
        path = os.path.join(self.root, name + ".out")
        with open(path, "wb") as out:
            proc = subprocess.Popen(["wine", TESTS, "--gtest_filter=" + gtest_filter], env=env,
                                    stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            try:
                code = proc.wait(timeout=WAIT * 5)
            finally:
                if proc.poll() is None:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        with open(path, "rb") as f:
            output = f.read().decode("utf-8", "replace")
        self.assertEqual(code, 0, output)
        self.assertRegex(output, r"\[  PASSED  \] [1-9]")
        self.assertNotIn("SKIPPED", output)

    def test_the_views_tests_with_the_control(self):
        self.run_tests("with-control", self.env, "-*NoControl*")

    def test_the_views_tests_without_the_control(self):
        env = dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml,ieframe,winemenubuilder.exe=")
        self.run_tests("without-control", env, "*NoControl*")

    def start_host(self):
        log = open(os.path.join(self.root, self.id().split(".")[-1] + ".err"), "wb")
        self.addCleanup(log.close)
        host = Host(self.env, log)
        self.addCleanup(host.kill)
        return host

    def test_navigate_reaches_the_server_and_refresh_keeps_the_view(self):
        h = self.start_host()
        self.assertEqual(h.command("create 0 30 1000 700", "^created"), "created 1")
        h.command("navigate %s/game/?server=7" % self.server.url, "^navigated$")
        self.server.wait_for("/game/?server=7", h)
        h.command("refresh", "^refreshed$")
        h.command("navigate %s/game/second" % self.server.url, "^navigated$")
        self.server.wait_for("/game/second", h)
        self.assertEqual(h.state()["view"], "1")
        self.assertEqual(h.quit(), 0)

    def test_the_view_is_the_game_windows_child_and_sits_where_it_is_put(self):
        h = self.start_host()
        self.assertEqual(h.command("create 0 30 1000 700", "^created"), "created 1")
        s = h.state()
        self.assertEqual((s["view"], s["id"], s["name"], s["visible"]),
                         ("1", "10000", "MyWebBrowser", "1"), s)
        self.assertEqual((s["x"], s["y"], s["w"], s["h"]), ("0", "30", "1000", "670"), s)
        self.assertEqual((s["control"], s["cx"], s["cy"], s["cw"], s["ch"]),
                         ("1", "0", "0", "1000", "670"), s)

        h.command("rect 10 40 510 440", "^placed$")
        s = h.state()
        self.assertEqual((s["x"], s["y"], s["w"], s["h"]), ("10", "40", "500", "400"), s)
        self.assertEqual((s["cx"], s["cy"], s["cw"], s["ch"]), ("0", "0", "500", "400"), s)

        # Full screen, then nothing at all, then back.
        h.command("rect 0 0 1000 700", "^placed$")
        s = h.state()
        self.assertEqual((s["y"], s["w"], s["h"], s["cw"], s["ch"]),
                         ("0", "1000", "700", "1000", "700"), s)
        h.command("rect 0 0 0 0", "^placed$")
        s = h.state()
        self.assertEqual((s["w"], s["h"], s["cw"], s["ch"]), ("0", "0", "0", "0"), s)
        h.command("rect 0 30 1000 700", "^placed$")
        s = h.state()
        self.assertEqual((s["y"], s["w"], s["h"], s["cw"], s["ch"]),
                         ("30", "1000", "670", "1000", "670"), s)

        h.command("focus", "^focused$")
        self.assertEqual(h.state()["focus"], "1")
        self.assertEqual(h.quit(), 0)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=WAIT).stdout.strip()

    def test_right_button_on_the_page_is_withheld_and_no_menu_shows(self):
        h = self.start_host()
        self.assertEqual(h.command("create 0 30 1000 700", "^created"), "created 1")
        self.assertEqual(h.command("menu", "^menu "), "menu 0x00000000")
        window = wait_for("the host window", lambda: self.xdotool(
            "search", "--onlyvisible", "--name", "qelmar-htmlview-host").split())[0]
        self.xdotool("windowactivate", "--sync", window)

        def click(button, x, y, expect):
            start = len(h.all())
            self.xdotool("mousemove", "--window", window, str(x), str(y), "click", str(button))
            return h.wait_line(expect, start), start

        # On the page: the press is taken out, the release goes on; a left click goes on.
        _, start = click(3, 500, 300, "^passed WM_RBUTTONUP page$")
        said = h.all()[start:]
        self.assertIn("withheld WM_RBUTTONDOWN", said)
        self.assertNotIn("passed WM_RBUTTONDOWN page", said)
        click(1, 500, 300, "^passed WM_LBUTTONUP page$")
        # Above the page (the game window's strip) the right button is left alone.
        click(3, 500, 10, "^passed WM_RBUTTONUP host$")
        self.assertIn("passed WM_RBUTTONDOWN host", h.all())
        self.assertEqual(h.quit(), 0)


def main():
    global TESTS, HOST, RECORDER
    parser = argparse.ArgumentParser()
    parser.add_argument("--tests", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--recorder", required=True)
    args, rest = parser.parse_known_args()
    TESTS = os.path.abspath(args.tests)
    HOST = os.path.abspath(args.host)
    RECORDER = os.path.abspath(args.recorder)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
