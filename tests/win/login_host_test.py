#!/usr/bin/python3
"""The real login window in a test host (tests/win/login_host.cpp), under Wine with the
system browser control registered, against a loopback web site that records each request.

The host plays the page events Wine's control never sends and checks the window's answers;
this driver checks what reached the site: the login page was asked for, and the game
address, cancelled before it left, never was.

Usage: login_host_test.py <login_host.exe>
"""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "gui"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402
from winetest import boot_prefix  # noqa: E402

HOST = ""
LOGIN_PATH = "/client/gamecode/somu/skin/as/"
GAME_PATH = "/game/play_gamecode?id=7"


class Site(http.server.ThreadingHTTPServer):
    def __init__(self):
        self.paths = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.paths.append(self.path)
                body = b"<html><body>login</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)


class LoginHostTest(unittest.TestCase):
    def test_login_window_with_the_page_events(self):
        root = tempfile.mkdtemp(prefix="qelmar-login-host-")
        site = Site()
        threading.Thread(target=site.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d" % site.server_address[1]
        try:
            with XSession(window_manager=True) as x:
                # The browser control registered: the game address goes through it.
                env = boot_prefix(dict(x.env, QELMAR_SITE_URL=url, QELMAR_API_URL=url), root)
                proc = subprocess.run(["wine", HOST, url + GAME_PATH], env=env,
                                      capture_output=True, text=True, timeout=300)
                subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
            print(proc.stdout)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
            self.assertIn("control present", proc.stdout)
            self.assertIn("marker navigation: real control", proc.stdout)
            self.assertIn(LOGIN_PATH, site.paths)
            self.assertNotIn(GAME_PATH, site.paths)
        finally:
            site.shutdown()
            shutil.rmtree(root, True)


if __name__ == "__main__":
    HOST = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
