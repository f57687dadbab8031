#!/usr/bin/python3
"""The web view wrapper on WebKitGTK, driven through qelmar_browser_check against the demo
site: which navigations and completed documents it reports, what a cancel does, and where
the view sits."""

import os
import sys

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
