#!/usr/bin/python3
"""The web view wrapper on WebKitGTK, driven through qelmar_browser_check against the demo
site: which navigations and completed documents it reports, what a cancel does, and where
the view sits."""

import os
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402


class BrowserCheck:
    """The check program: send commands, read its event lines."""

    def __init__(self, session):
        self.s = session
        self.p = session.start("browser-check",
                               [harness.program("QELMAR_BROWSER_CHECK", "qelmar_browser_check")],
                               stdin=True)
        self.p.wait_line("^ready$")
        self.mark = 0

    def command(self, line, answer):
        """Sends a command and returns its answer line (the first new line matching `answer`)."""
        start = len(self.p.lines())
        self.p.send(line)
        return self.p.wait_line(answer, start=start)

    def events(self, since=0):
        return [l for l in self.p.lines()[since:] if l.startswith(("before ", "complete "))]

    def wait_event(self, line, since=0):
        self.s.wait_until(lambda: line in self.events(since), repr(line))

    def state(self):
        line = self.command("state", "^state ")
        return dict(f.split("=") for f in line.split()[1:])


class BrokenServer:
    """A loopback server that fails every connection in one way: "close" reads the request
    and closes without an answer, "reset" resets the connection at once, "garbage" answers
    with something that is not HTTP, "tls" speaks HTTPS with a self-signed certificate."""

    def __init__(self, test, how):
        self.how = how
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        port = self.sock.getsockname()[1]
        self.context = None
        if how == "tls":
            folder = tempfile.mkdtemp(prefix="qelmar-tls-")
            test.addCleanup(lambda: subprocess.run(["rm", "-rf", folder]))
            key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", key, "-out", cert, "-days", "2",
                            "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(cert, key)
        self.url = "%s://127.0.0.1:%d/news/" % ("https" if how == "tls" else "http", port)
        threading.Thread(target=self.serve, daemon=True).start()
        test.addCleanup(self.sock.close)

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            try:
                if self.how == "reset":
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                elif self.how == "tls":
                    conn = self.context.wrap_socket(conn, server_side=True)
                    conn.recv(4096)
                else:
                    conn.recv(4096)
                    if self.how == "garbage":
                        conn.sendall(b"\x00\x01 not a reply at all\r\n\r\n")
            except (OSError, ssl.SSLError):
                pass  # the browser gave up on the certificate
            conn.close()


class WebViewTest(harness.TestCase):

    def setUp(self):
        self.s = self.session()
        self.b = BrowserCheck(self.s)
        self.site = self.s.site_url

    def test_every_frame_navigation_and_document_is_reported(self):
        self.assertEqual(self.b.command("activate", "^activated"), "activated 1")
        self.b.command("navigate %s/frames/" % self.site, "^navigated")
        top_done = "complete %s/frames/" % self.site
        self.b.wait_event(top_done)
        events = self.b.events()
        for url in ("/frames/", "/frames/a.html", "/frames/b.html"):
            self.assertEqual(events.count("before %s%s" % (self.site, url)), 1, events)
        # Each frame's document completes once, before the page that holds them.
        for url in ("/frames/a.html", "/frames/b.html"):
            done = "complete %s%s" % (self.site, url)
            self.assertEqual(events.count(done), 1, events)
            self.assertLess(events.index(done), events.index(top_done), events)
        self.assertEqual(events.count(top_done), 1, events)

        # A frame that navigates on its own is reported like the page.
        mark = len(self.b.p.lines())
        self.b.command("js document.getElementById('frameb').contentWindow.location.href="
                       "'/help/?from=frame-b'", "^ran")
        self.b.wait_event("complete %s/help/?from=frame-b" % self.site, mark)
        self.assertIn("before %s/help/?from=frame-b" % self.site, self.b.events(mark))

    def test_a_cancelled_redirect_keeps_the_page_and_completes_nothing(self):
        self.b.command("activate", "^activated")
        self.b.command("cancel play_gamecode", "^cancelling")
        login = self.site + harness.LOGIN_PATH
        self.b.command("navigate " + login, "^navigated")
        self.b.wait_event("complete " + login)
        mark = len(self.b.p.lines())
        # The demo login answers with a redirect to the game page.
        self.b.command("js document.getElementById('code').value='demo';"
                       "document.getElementById('pwd').value='demo123';"
                       "document.getElementById('loginform').submit();", "^ran")
        game = "before %s/play_gamecode/somu/?server=1" % self.site
        self.b.wait_event(game, mark)
        # Something after the cancel that completes, to know the cancelled load is over.
        self.b.command("navigate %s/news/" % self.site, "^navigated")
        self.b.wait_event("complete %s/news/" % self.site, mark)
        events = self.b.events(mark)
        self.assertEqual(events, ["before " + login, game, "before %s/news/" % self.site,
                                  "complete %s/news/" % self.site])
        # The game page itself was never asked for.
        self.assertIn("POST %s" % harness.LOGIN_PATH, self.s.site_log())
        self.assertNotIn("GET /play_gamecode", self.s.site_log())

    def test_a_cancelled_link_stays_on_the_page(self):
        self.b.command("activate", "^activated")
        self.b.command("cancel /help/", "^cancelling")
        self.b.command("navigate %s/news/" % self.site, "^navigated")
        self.b.wait_event("complete %s/news/" % self.site)
        mark = len(self.b.p.lines())
        self.b.command("js location.href='/help/'", "^ran")
        self.b.wait_event("before %s/help/" % self.site, mark)
        # Then a navigation that goes through: the cancelled one left no trace in between.
        self.b.command("js location.href='/register/'", "^ran")
        self.b.wait_event("complete %s/register/" % self.site, mark)
        self.assertEqual(self.b.events(mark), [
            "before %s/help/" % self.site, "before %s/register/" % self.site,
            "complete %s/register/" % self.site])
        self.assertNotIn("GET /help/", self.s.site_log())

    def test_a_page_that_does_not_load_is_replaced_by_the_launchers_own_page(self):
        # Each failure shows the page that names it; the failing address stays the page's
        # address. The failed load completes nothing; the error page completes once and is
        # not reported as a navigation of its own.
        self.b.command("activate", "^activated")
        cases = [
            ("refused", "http://127.0.0.1:%d/news/" % harness.unused_port(), "无法连接到游戏服务器"),
            ("unknown host", "http://qelmar-no-such-host.invalid/news/", "找不到游戏服务器"),
            ("closed unanswered", BrokenServer(self, "close").url, "与游戏服务器的连接中断"),
            ("reset", BrokenServer(self, "reset").url, "与游戏服务器的连接中断"),
            ("not HTTP", BrokenServer(self, "garbage").url, "游戏服务器的回应有误"),
            ("bad certificate", BrokenServer(self, "tls").url, "无法建立安全连接"),
        ]
        for name, url, headline in cases:
            with self.subTest(name):
                mark = len(self.b.p.lines())
                self.b.command("navigate " + url, "^navigated")
                self.b.wait_event("complete " + url, mark)
                # Something after it that completes, to know that nothing more was coming.
                self.b.command("js document.title", "^ran")
                self.b.command("title", "^address ")
                self.assertEqual(self.b.events(mark), ["before " + url, "complete " + url])
                lines = self.b.p.lines()
                self.assertEqual(lines[-2:], ["title " + headline, "address " + url])
                self.s.screenshot(name.replace(" ", "-"))

    def test_the_error_pages_button_loads_the_address_again(self):
        site = harness.SwitchableSite(self.s.real_site_url, up=False)
        self.addCleanup(site.close)
        self.b.command("activate", "^activated")
        news = site.url + "/news/"
        self.b.command("navigate " + news, "^navigated")
        self.b.wait_event("complete " + news)
        retry = "js document.getElementById('retry').click()"

        def retry_shows(title):
            """The page's button: an ordinary navigation to the same address, which
            completes once and shows `title`."""
            mark = len(self.b.p.lines())
            self.b.command(retry, "^ran")
            self.b.wait_event("complete " + news, mark)
            self.b.command("title", "^address ")
            self.assertEqual(self.b.events(mark), ["before " + news, "complete " + news])
            self.assertEqual(self.b.p.lines()[-2:], ["title " + title, "address " + news])

        # Still down: the button's reload fails again. Up again: the same button brings
        # the page.
        retry_shows("无法连接到游戏服务器")
        site.up()
        retry_shows("新闻公告")
        self.assertEqual(site.asked_for("/news/"), 1)

        # The owner decides on the reload as on any navigation: cancelled, it leaves the
        # error page where it is and asks the site for nothing.
        site.down()
        mark = len(self.b.p.lines())
        self.b.command("navigate " + news, "^navigated")
        self.b.wait_event("complete " + news, mark)
        self.b.command("cancel /news/", "^cancelling")
        site.up()
        mark = len(self.b.p.lines())
        self.b.command(retry, "^ran")
        self.b.wait_event("before " + news, mark)
        self.b.command("navigate %s/help/" % self.site, "^navigated")
        self.b.wait_event("complete %s/help/" % self.site, mark)
        self.assertEqual(self.b.events(mark), ["before " + news, "before %s/help/" % self.site,
                                               "complete %s/help/" % self.site])
        self.assertEqual(site.asked_for("/news/"), 1)

    def test_the_view_hides_at_the_zero_rectangle_and_keeps_loading(self):
        # Before activation only the rectangle is kept, and nothing navigates.
        self.assertEqual(self.b.command("navigate %s/news/" % self.site, "^navigated"),
                         "navigated 0")
        self.assertEqual(self.b.command("activate", "^activated"), "activated 1")
        # Activated with an empty rectangle: the whole window.
        self.s.wait_until(lambda: self.b.state()["visible"] == "1", "the view to show")
        st = self.b.state()
        self.assertEqual((st["x"], st["y"], st["w"], st["h"]), ("0", "0", "700", "500"))

        self.assertEqual(self.b.command("position 0 0 0 0", "^positioned"), "positioned 1")
        self.s.wait_until(lambda: self.b.state()["visible"] == "0", "the view to hide")
        self.b.command("navigate %s/help/" % self.site, "^navigated")
        self.b.wait_event("complete %s/help/" % self.site)
        self.assertEqual(self.b.state()["visible"], "0")

        self.b.command("position 10 20 310 220", "^positioned")
        self.s.wait_until(lambda: self.b.state()["visible"] == "1", "the view to show again")
        self.s.wait_until(lambda: self.b.state()["w"] == "300", "the view to take its size")
        st = self.b.state()
        self.assertEqual((st["x"], st["y"], st["w"], st["h"]), ("10", "20", "300", "200"))
        self.s.screenshot("placed")

        # A second activation answers at once and connects the events only once.
        self.assertEqual(self.b.command("activate", "^activated"), "activated 1")
        mark = len(self.b.p.lines())
        self.b.command("navigate %s/forgot/" % self.site, "^navigated")
        self.b.wait_event("complete %s/forgot/" % self.site, mark)
        self.assertEqual(self.b.events(mark), ["before %s/forgot/" % self.site,
                                               "complete %s/forgot/" % self.site])


if __name__ == "__main__":
    harness.main()
