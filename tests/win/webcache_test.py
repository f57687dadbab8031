#!/usr/bin/python3
"""Cache cleaning of the Windows edition on WinINet's real URL cache, under Wine.

Serves a loopback site whose pages may be cached and whose /login sets a lasting cookie, then
runs the test program (tests/win/webcache_test.cpp) on a private X server, with the site's
address in QELMAR_TEST_CACHE_SITE. The program fetches the pages, cleans, and checks the
cache, the cache folder and the debug lines; this driver checks that the requests were real.

Usage: webcache_test.py <webcache_tests.exe>
"""

import email.utils
import http.server
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "gui"))
from xsession import XSession  # noqa: E402

PROGRAM = ""
TYPES = {".html": "text/html", ".png": "image/png", ".js": "application/javascript"}


class Site(http.server.ThreadingHTTPServer):
    """Cacheable pages under /cache/, and /login, which also sets a cookie for a year."""

    def __init__(self):
        self.paths = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.paths.append(self.path)
                path = self.path.split("?")[0]
                if not (path.startswith("/cache/") or path == "/login"):
                    self.send_error(404)
                    return
                body = ("content of %s\n" % self.path).encode() * 20
                self.send_response(200)
                self.send_header("Content-Type",
                                 TYPES.get(os.path.splitext(path)[1], "text/html"))
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "public, max-age=3600")
                self.send_header("Last-Modified", email.utils.formatdate(usegmt=True))
                if path == "/login":
                    expires = email.utils.formatdate(time.time() + 365 * 86400, usegmt=True)
                    self.send_header("Set-Cookie",
                                     "qelmar_session=abc123; Expires=%s; Path=/" % expires)
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)


class WebCacheTest(unittest.TestCase):
    def test_cleaning_on_the_real_url_cache(self):
        site = Site()
        threading.Thread(target=site.serve_forever, daemon=True).start()
        try:
            with XSession(window_manager=True) as x:
                env = dict(x.env, QELMAR_TEST_CACHE_SITE="http://127.0.0.1:%d"
                           % site.server_address[1])
                proc = subprocess.run(["wine", PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=300)
            print(proc.stdout)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
            for path in ("/cache/page.html", "/cache/image.png", "/cache/script.js?v=2",
                         "/login"):
                self.assertIn(path, site.paths)
        finally:
            site.shutdown()
            site.server_close()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
