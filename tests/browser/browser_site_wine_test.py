#!/usr/bin/python3
"""The Windows browser site with the real web browser control, under Wine.

browser_site_check.exe hosts the site in a real window on a private Xvfb display (with
openbox), in a Wine prefix of its own in which the control is registered, and navigates it to
a web server on loopback that records every request. Checked: the control covers the host
window when activated and then sits where SetPosition puts it (nowhere for the all-zero
rectangle); a navigation let through reaches the server and one cancelled in
OnBeforeNavigate2 does not; after the site is deleted no event reaches it. The site's unit
tests that need real windows (browsersite_window_tests.exe) run on the same display.

Wine's control has no HTML engine: it never completes a document, so there is no document to
translate keys and no page window of class "Internet Explorer_Server" to find. Those checks
compare the site's answers with what the control actually holds.

Usage: browser_site_wine_test.py --check <browser_site_check.exe>
                                  --window-tests <browsersite_window_tests.exe>
"""

import argparse
import http.server
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import xvfb  # noqa: E402  (tests/xvfb.py)

CHECK = ""
WINDOW_TESTS = ""
WAIT = 60  # seconds: the most any step may take before the test gives up on it
CONTROL_CLSID = "{8856F961-340A-11D0-A96B-00C04FD705A2}"


def wait_for(what, condition, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


class RecordingServer:
    """A web server on loopback that answers every GET with a small page and records the
    paths asked for, in order."""

    def __init__(self):
        self.paths = []
        lock = self.lock = threading.Lock()
        paths = self.paths

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with lock:
                    paths.append(self.path)
                body = b"<html><body>page</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def seen(self):
        with self.lock:
            return list(self.paths)

    def wait_for(self, path, check=None):
        try:
            wait_for("the request for " + path, lambda: path in self.seen())
        except AssertionError as e:
            raise AssertionError("%s; the server saw %r; the check program said %r"
                                 % (e, self.seen(), check.all() if check else None)) from None

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Prefix:
    """A Wine prefix of its own, made without turning Wine's HTML component off, so that the
    web browser control is registered. Made without a display: should Wine want to offer its
    HTML engine for download, no dialog can wait for an answer."""

    def __init__(self, root):
        self.home = os.path.join(root, "home")
        os.makedirs(self.home)
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env = dict(base, WINEPREFIX=os.path.join(root, "prefix"), HOME=self.home,
                        WINEDEBUG="-all", LANG="C.UTF-8",
                        WINEDLLOVERRIDES="mscoree,winemenubuilder.exe=")
        subprocess.run(["wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=WAIT)
        key = "HKCR\\CLSID\\%s\\InprocServer32" % CONTROL_CLSID
        # Output into files, never pipes: a Wine service process that a program starts keeps
        # the program's output open after it has ended.
        path = os.path.join(root, "reg-query.out")
        with open(path, "wb") as f:
            subprocess.run(["wine", "reg", "query", key], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=f, stderr=subprocess.STDOUT, timeout=WAIT)
        with open(path, "rb") as f:
            out = f.read().decode("utf-8", "replace")
        if "ieframe.dll" not in out.lower():
            raise AssertionError("the prefix has no web browser control: " + out)
        # The programs run with Wine's HTML component off: the control works without it (it
        # has no HTML engine to use anyway) and never asks for one.
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml,winemenubuilder.exe="
        subprocess.run(["wineserver", "-p"], env=self.env, timeout=WAIT)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=WAIT)
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=WAIT)
        except subprocess.TimeoutExpired:
            pass


class Check:
    """browser_site_check.exe: send commands, read its lines."""

    def __init__(self, env, log):
        self.lines = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(["wine", CHECK], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=log,
                                     start_new_session=True)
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
                raise AssertionError("the check program ended (%s) waiting for %r; it said %r"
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

    def befores(self):
        return [l[len("before "):] for l in self.all() if l.startswith("before ")]

    def quit(self):
        """Ends the program the normal way; its exit code."""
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
        if not self.proc.stdin.closed:
            self.proc.stdin.close()
        # (A Wine service process that the program started may still hold its output open;
        # then the reading thread is left to end with the test.)
        self.reader.join(timeout=5)
        if not self.reader.is_alive():
            self.proc.stdout.close()


class BrowserSiteWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="qelmar-browser-site-")
        cls.procs = []
        try:
            cls.prefix = Prefix(cls.root)
            cls.xvfb, display = xvfb.start_xvfb(1024, 768)
            cls.procs.append(cls.xvfb)
            cls.env = dict(cls.prefix.env, DISPLAY=display)
            cls.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=cls.env,
                                              stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
            wait_for("openbox", lambda: "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=cls.env,
                capture_output=True, text=True).stdout)
            cls.server = RecordingServer()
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

    def start_check(self):
        self.log = open(os.path.join(self.root, self.id().split(".")[-1] + ".err"), "wb")
        self.addCleanup(self.log.close)
        self.check = Check(self.env, self.log)
        self.addCleanup(self.check.kill)
        return self.check

    def url(self, path):
        return self.server.url + path

    def test_answers_that_need_real_windows(self):
        """The site's unit tests that need windows (Wine makes none without a display)."""
        # Into a file (see Prefix).
        path = os.path.join(self.root, "window-tests.out")
        with open(path, "wb") as out:
            proc = subprocess.Popen(["wine", WINDOW_TESTS], env=self.env,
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

    def test_the_control_covers_the_window_then_sits_where_it_is_placed(self):
        c = self.start_check()
        state = c.state()
        self.assertEqual(state["browser"], "1", "the control is made with the site")
        self.assertEqual(c.command("activate", "^activated"), "activated 1")
        # The position rectangle was empty: the control takes the whole client area.
        state = c.state()
        self.assertEqual((state["visible"], state["x"], state["y"], state["w"], state["h"]),
                         ("1", "0", "0", "640", "480"), state)
        self.assertEqual(state["pos"], "0,0,640,480")

        self.assertEqual(c.command("position 0 0 0 0", "^positioned"), "positioned 1")
        state = c.state()
        self.assertTrue(state["visible"] == "0" or (state["w"], state["h"]) == ("0", "0"),
                        state)
        self.assertEqual(state["pos"], "0,0,0,0")

        self.assertEqual(c.command("position 10 20 310 220", "^positioned"), "positioned 1")
        state = c.state()
        self.assertEqual((state["visible"], state["x"], state["y"], state["w"], state["h"]),
                         ("1", "10", "20", "300", "200"), state)
        self.assertEqual(state["pos"], "10,20,310,220")
        self.assertEqual(c.quit(), 0)

    def test_what_the_site_finds_matches_what_the_control_holds(self):
        c = self.start_check()
        c.command("activate", "^activated")
        c.command("navigate " + self.url("/finding"), "^navigated 1")
        self.server.wait_for("/finding")
        state = c.state()
        self.assertEqual(state["browser"], "1")
        # The page window is found exactly when the control has made one.
        self.assertEqual(state["page"], state["pagetree"], state)
        # Keys go to the document's in-place object: unavailable exactly without a document.
        key = c.command("key", "^key ")
        if state["document"] == "0":
            self.assertEqual(key, "key unavailable")
        else:
            self.assertIn(key, ("key handled", "key declined"))
        self.assertEqual(c.quit(), 0)

    def navigation(self, url):
        """Navigates the site to `url` and returns what the check program said up to the
        answer to a command sent once the site has been asked about it: by then the control
        has either started the download or not."""
        c = self.check
        start = len(c.all())
        c.command("navigate " + url, "^navigated 1")
        c.wait_line("^before " + re.escape(url) + "$", start)
        c.command("state", "^state ")
        return c.all()[start:]

    def test_navigations_reach_the_server_unless_cancelled(self):
        c = self.start_check()
        self.assertEqual(c.command("activate", "^activated"), "activated 1")
        # A second activation answers at once and connects the events no second time.
        self.assertEqual(c.command("activate", "^activated"), "activated 1")
        c.command("cancel /blocked", "^cancelling")

        first = self.url("/let-through?n=1")
        said = self.navigation(first)
        self.assertIn("download begin", said)
        self.server.wait_for("/let-through?n=1", c)
        c.wait_line("^download end$")
        self.assertEqual(c.befores(), [first])

        # Cancelled: the control starts no download, and the server never hears of it, not
        # even by the time the next navigation has reached it.
        blocked = self.url("/blocked")
        said = self.navigation(blocked)
        self.assertNotIn("download begin", said)
        after = self.url("/next")
        mark = len(c.all())
        self.assertIn("download begin", self.navigation(after))
        self.server.wait_for("/next", c)
        c.wait_line("^download end$", mark)
        self.assertNotIn("/blocked", self.server.seen())

        # An address beyond ASCII goes to the control and comes back to the site whole. (How
        # the control writes it into the request is its own business: Wine's uses the ANSI
        # code page, where the Chinese letters become question marks.)
        wide = self.url("/seite-\u00fc/\u9875\u9762?q=\u00e9")
        mark = len(c.all())
        self.assertIn("download begin", self.navigation(wide))
        c.wait_line("^download end$", mark)
        wait_for("the request for the page beyond ASCII",
                 lambda: any(p.startswith("/seite-") for p in self.server.seen()))

        self.assertEqual(c.befores(), [first, blocked, after, wide])
        self.assertEqual(c.quit(), 0)

    def test_no_event_reaches_a_deleted_site(self):
        c = self.start_check()
        c.command("activate", "^activated 1")
        c.command("cancel after-drop", "^cancelling")
        c.command("drop", "^dropped$")
        # The control goes on: its navigation is no longer seen, nor cancelled, by the site.
        self.assertEqual(c.command("direct " + self.url("/after-drop"), "^direct"), "direct 1")
        self.server.wait_for("/after-drop")
        self.assertEqual(c.befores(), [])
        self.assertEqual(c.quit(), 0)


def main():
    global CHECK, WINDOW_TESTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--window-tests", required=True)
    args, rest = parser.parse_known_args()
    CHECK = os.path.abspath(args.check)
    WINDOW_TESTS = os.path.abspath(args.window_tests)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
