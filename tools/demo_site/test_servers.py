#!/usr/bin/python3
"""Checks of the demo web site and the demo interface server.

    /usr/bin/python3 tools/demo_site/test_servers.py [-v]

Both servers run as real processes on free loopback ports; the signatures are
made with sign.sh and checked with openssl.
"""

import base64
import hashlib
import html.parser
import http.client
import json
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import zlib

import launch  # the demo servers' starter, beside this file

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
LOGIN_PATH = "/client/gamecode/somu/skin/as/"
MARKER = "play_gamecode"
LAUNCHER = "Qelmar.exe"

SITE = API = None  # (host, port)
WORK = None
PROCS = []


def start_server(script, args, log_name):
    with open(os.path.join(WORK, log_name), "wb") as log:
        proc, url = launch.start_server(script, args, stderr=log)
    PROCS.append(proc)
    host, port = url[len("http://"):].rsplit(":", 1)
    return host, int(port)


def setUpModule():
    global SITE, API, WORK
    WORK = tempfile.mkdtemp(prefix="qelmar-demo-test-")
    unittest.addModuleCleanup(stop_servers)
    files = os.path.join(WORK, "files")
    keys = os.path.join(WORK, "keys")
    os.mkdir(files)
    rnd = random.Random(7)
    with open(os.path.join(files, LAUNCHER), "wb") as f:
        f.write(bytes(rnd.getrandbits(8) for _ in range(100000)))
    with open(os.path.join(files, "one.bin"), "wb") as f:
        f.write(b"Q")
    subprocess.run(["bash", os.path.join(HERE, "sign.sh"), "keygen", keys],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["bash", os.path.join(HERE, "sign.sh"), "sign",
                    os.path.join(keys, "private.pem"),
                    os.path.join(files, LAUNCHER)],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(WORK, "config.json"), "w") as f:
        f.write("{}")
    SITE = start_server("site_server.py", [], "site.log")
    API = start_server("interface_server.py",
                       ["--config", os.path.join(WORK, "config.json"),
                        "--files", files], "api.log")


def stop_servers():
    for proc in PROCS:
        proc.terminate()
    for proc in PROCS:
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        proc.stdout.close()
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)


def request(server, method, path, body=None, headers=None, timeout=10):
    """-> (status, headers dict with lower-case names, body bytes, response)."""
    conn = http.client.HTTPConnection(*server, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        resp = conn.getresponse()
        data = resp.read()
        return (resp.status, {k.lower(): v for k, v in resp.getheaders()},
                data, resp)
    finally:
        conn.close()


def raw_request(server, text, timeout=10):
    """Send a request as written; -> everything the server sends until it closes."""
    with socket.create_connection(server, timeout=timeout) as s:
        s.sendall(text.encode("latin-1"))
        chunks = []
        while True:
            data = s.recv(65536)
            if not data:
                break
            chunks.append(data)
    return b"".join(chunks)


def file_bytes(name):
    with open(os.path.join(WORK, "files", name), "rb") as f:
        return f.read()


def login(fields, path=LOGIN_PATH):
    return request(SITE, "POST", path, urllib.parse.urlencode(fields),
                   {"Content-Type": "application/x-www-form-urlencoded"})


def session_cookie(set_cookie):
    return set_cookie.split(";", 1)[0]


class Anchors(html.parser.HTMLParser):
    """Collects the tags of a page, and for each <a> the tags inside it."""

    def __init__(self):
        super().__init__()
        self.tags = []
        self.anchors = []
        self._open = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if tag == "a":
            self._open = {"attrs": attrs, "inner": []}
            self.anchors.append(self._open)
        elif self._open is not None:
            self._open["inner"].append(tag)

    def handle_endtag(self, tag):
        if tag == "a":
            self._open = None


def parse(page):
    p = Anchors()
    p.feed(page.decode("utf-8"))
    return p


def png_size(data):
    """Checks a PNG's chunks and pixel data; -> (width, height)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, idat, size = 8, b"", None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        (crc,) = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC"
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
            assert body[8:10] == b"\x08\x06", "not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h = size
    assert len(zlib.decompress(idat)) == h * (1 + 4 * w), "bad pixel data"
    return w, h


class LoginTest(unittest.TestCase):

    def test_login_page_is_a_form_without_the_marker(self):
        status, headers, body, _ = request(SITE, "GET", LOGIN_PATH)
        self.assertEqual(status, 200)
        self.assertIn("text/html", headers["content-type"])
        self.assertNotIn("set-cookie", headers)
        self.assertNotIn(MARKER.encode(), body)
        page = parse(body)
        forms = [a for t, a in page.tags if t == "form"]
        self.assertEqual(len(forms), 1)
        self.assertEqual(forms[0]["method"].lower(), "post")
        names = {a.get("name") for t, a in page.tags if t in ("input", "select")}
        self.assertTrue({"code", "pwd", "server"} <= names, names)
        text = body.decode("utf-8")
        for caption in ("账号", "密码", "登录", "demo123"):
            self.assertIn(caption, text)
        # Fits the 660 x 360 page area of the login window without scroll bars.
        self.assertIn("width: 660px; height: 360px; overflow: hidden", text)

    def test_refused_logins_show_the_page_again_with_an_error(self):
        cases = [
            ({"code": "demo", "pwd": "wrong"}, "账号或密码错误"),
            ({"code": "nobody", "pwd": "demo123"}, "账号或密码错误"),
            ({"code": "DEMO", "pwd": "demo123"}, "账号或密码错误"),
            ({"code": "demo", "pwd": "demo123 "}, "账号或密码错误"),
            ({"code": "demo", "pwd": ""}, "请输入账号和密码"),
            ({}, "请输入账号和密码"),
        ]
        for path in (LOGIN_PATH, "/login"):
            for fields, error in cases:
                with self.subTest(path=path, fields=fields):
                    status, headers, body, _ = login(fields, path)
                    self.assertEqual(status, 200)
                    self.assertNotIn("location", headers)
                    self.assertNotIn("set-cookie", headers)
                    self.assertNotIn(MARKER.encode(), body)
                    text = body.decode("utf-8")
                    self.assertRegex(text, r'id="error">[^<]*%s' % error)

    def test_right_login_sets_a_lasting_cookie_and_goes_to_the_game(self):
        for path, server in ((LOGIN_PATH, "1"), ("/login", "2")):
            with self.subTest(path=path):
                status, headers, _, _ = login(
                    {"code": "demo", "pwd": "demo123", "server": server}, path)
                self.assertIn(status, (302, 303))
                self.assertEqual(headers["location"],
                                 "http://%s:%d/%s/somu/?server=%s"
                                 % (SITE + (MARKER, server)))
                cookie = headers["set-cookie"]
                self.assertRegex(cookie, r"^qelmar_session=[^;]+;")
                self.assertIn("Path=/", cookie)
                self.assertIn("Max-Age=86400", cookie)
                jar = {"Cookie": session_cookie(cookie)}
                self.assertEqual(request(SITE, "GET", "/whoami", headers=jar)[2],
                                 b"demo")
                game = request(SITE, "GET", urllib.parse.urlsplit(
                    headers["location"]).path + "?server=" + server,
                    headers=jar)[2].decode("utf-8")
                self.assertIn('id="user">demo<', game)

    def test_whoami_trusts_only_valid_sessions(self):
        good = session_cookie(login({"code": "demo", "pwd": "demo123"})[1]
                              ["set-cookie"])
        value = good.split("=", 1)[1]
        cases = [
            (None, b"anonymous"),
            (good, b"demo"),
            ("other=1; " + good, b"demo"),
            ("qelmar_session=" + value[:-1] + ("0" if value[-1] != "0" else "1"),
             b"anonymous"),
            ("qelmar_session=admin." + value.split(".", 1)[1], b"anonymous"),
            ("qelmar_session=demo", b"anonymous"),
            ("qelmar_session=", b"anonymous"),
        ]
        for cookie, expected in cases:
            with self.subTest(cookie=cookie):
                headers = {"Cookie": cookie} if cookie else {}
                status, hdrs, body, _ = request(SITE, "GET", "/whoami",
                                                headers=headers)
                self.assertEqual((status, body), (200, expected))
                self.assertEqual(hdrs["cache-control"], "no-store")

    def test_game_page_without_session_links_back_to_login(self):
        body = request(SITE, "GET", "/%s/somu/?server=1" % MARKER)[2]
        text = body.decode("utf-8")
        self.assertIn("not logged in", text)
        self.assertNotIn("<canvas", text)
        self.assertIn(LOGIN_PATH, [a["attrs"].get("href")
                                   for a in parse(body).anchors])

    def test_logout_drops_the_cookie(self):
        status, headers, _, _ = request(SITE, "GET", "/logout")
        self.assertEqual(status, 303)
        self.assertTrue(headers["location"].endswith(LOGIN_PATH))
        self.assertIn("Max-Age=0", headers["set-cookie"])


class GamePageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cookie = session_cookie(login({"code": "demo", "pwd": "demo123"})[1]
                                ["set-cookie"])
        cls.body = request(SITE, "GET", "/%s/somu/?server=1" % MARKER,
                           headers={"Cookie": cookie})[2]
        cls.page = parse(cls.body)

    def test_links_of_every_kind(self):
        anchors = self.page.anchors
        hrefs = [a["attrs"].get("href") for a in anchors]
        self.assertIn("/news/", hrefs)
        self.assertIn("/frames/", hrefs)
        self.assertTrue(any(a["attrs"].get("target") == "_blank" for a in anchors))
        self.assertTrue(any("img" in a["inner"] and a["attrs"].get("href")
                            for a in anchors), "no link around an image")
        self.assertTrue(any("href" not in a["attrs"] for a in anchors))
        for href in hrefs:
            if href and not href.startswith("/logout"):
                with self.subTest(href=href):
                    self.assertEqual(request(SITE, "GET", href)[0], 200)

    def test_game_runs_on_a_canvas(self):
        text = self.body.decode("utf-8")
        self.assertIn("<canvas", text)
        self.assertIn('id="score"', text)
        js = request(SITE, "GET", "/static/game.js")[2].decode("utf-8")
        self.assertIn("requestAnimationFrame", js)

    def test_resources_are_cacheable(self):
        urls = [a.get("src") or a.get("href") for t, a in self.page.tags
                if t in ("img", "script", "link")]
        urls = [u for u in urls if u]
        self.assertGreaterEqual(len([u for u in urls if u.startswith("/static/")]), 3)
        for url in set(urls + ["/static/sky.png", "/static/star.png",
                               "/static/basket.png"]):
            with self.subTest(url=url):
                status, headers, body, _ = request(SITE, "GET", url)
                self.assertEqual(status, 200)
                self.assertIn("max-age=86400", headers["cache-control"])
                self.assertIn("etag", headers)
                if url.endswith(".png"):
                    self.assertEqual(headers["content-type"], "image/png")
                    png_size(body)
                again = request(SITE, "GET", url,
                                headers={"If-None-Match": headers["etag"]})
                self.assertEqual((again[0], again[2]), (304, b""))

    def test_frame_pages_hold_links(self):
        frames = parse(request(SITE, "GET", "/frames/")[2])
        srcs = [a["src"] for t, a in frames.tags if t == "iframe"]
        self.assertEqual(len(srcs), 2)
        self.assertTrue(any(a["attrs"].get("href") for a in frames.anchors))
        frameset = parse(request(SITE, "GET", "/frames/set/")[2])
        self.assertIn("frameset", [t for t, a in frameset.tags])
        srcs += [a["src"] for t, a in frameset.tags if t == "frame"]
        for src in srcs:
            with self.subTest(src=src):
                status, _, body, _ = request(SITE, "GET", src)
                self.assertEqual(status, 200)
                self.assertTrue(any(a["attrs"].get("href")
                                    for a in parse(body).anchors))

    def test_unknown_page_is_404(self):
        self.assertEqual(request(SITE, "GET", "/no/such/page")[0], 404)


def verify_signature(data, sig):
    """openssl's verdict on a detached signature of data."""
    with tempfile.TemporaryDirectory(dir=WORK) as tmp:
        for name, content in (("f", data), ("f.sig", sig)):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(content)
        return subprocess.run(
            ["bash", os.path.join(HERE, "sign.sh"), "verify",
             os.path.join(WORK, "keys", "public.der"), os.path.join(tmp, "f")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


class DownloadTest(unittest.TestCase):

    def setUp(self):
        self.data = file_bytes(LAUNCHER)
        self.size = len(self.data)

    def test_plain_download_and_head(self):
        status, headers, body, _ = request(API, "GET", "/download/" + LAUNCHER)
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-length"], str(self.size))
        self.assertEqual(body, self.data)
        status, headers, body, _ = request(API, "HEAD", "/download/" + LAUNCHER)
        self.assertEqual((status, headers["content-length"], body),
                         (200, str(self.size), b""))

    def test_ranges(self):
        n = self.size
        cases = [
            ("bytes=100-199", 206, 100, 199),
            ("bytes=500-", 206, 500, n - 1),
            ("bytes=-100", 206, n - 100, n - 1),
            ("bytes=%d-%d" % (n - 10, n), 206, n - 10, n - 1),  # end past the file
            ("bytes=0-0", 206, 0, 0),
            ("bytes=%d-" % n, 416, None, None),
            ("bytes=x-y", 200, 0, n - 1),
            ("bytes=0-1,5-6", 200, 0, n - 1),
        ]
        for rng, status, first, last in cases:
            with self.subTest(range=rng):
                got, headers, body, _ = request(
                    API, "GET", "/download/" + LAUNCHER, headers={"Range": rng})
                self.assertEqual(got, status)
                if status == 416:
                    self.assertEqual(headers["content-range"], "bytes */%d" % n)
                    continue
                self.assertEqual(body, self.data[first:last + 1])
                self.assertEqual(headers["content-length"], str(len(body)))
                if status == 206:
                    self.assertEqual(headers["content-range"],
                                     "bytes %d-%d/%d" % (first, last, n))
        etag = request(API, "HEAD", "/download/" + LAUNCHER)[1]["etag"]
        for if_range, status in ((etag, 206), ('"stale"', 200)):
            with self.subTest(if_range=if_range):
                got = request(API, "GET", "/download/" + LAUNCHER,
                              headers={"Range": "bytes=10-", "If-Range": if_range})
                self.assertEqual(got[0], status)

    def test_bodies_without_a_length(self):
        for variant, version in (("nolength", 10), ("chunked", 11)):
            with self.subTest(variant=variant):
                status, headers, body, resp = request(
                    API, "GET", "/download/%s/%s" % (variant, LAUNCHER))
                self.assertEqual((status, resp.version), (200, version))
                self.assertNotIn("content-length", headers)
                self.assertEqual(body, self.data)
        raw = raw_request(API, "GET /download/nolength/%s HTTP/1.1\r\nHost: x\r\n\r\n"
                          % LAUNCHER)
        head, _, body = raw.partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.0 200"))
        self.assertEqual(body, self.data)

    def test_half_body_then_close(self):
        conn = http.client.HTTPConnection(*API, timeout=10)
        conn.request("GET", "/download/half/" + LAUNCHER)
        resp = conn.getresponse()
        self.assertEqual(resp.getheader("Content-Length"), str(self.size))
        with self.assertRaises(http.client.IncompleteRead) as caught:
            resp.read()
        self.assertEqual(caught.exception.partial, self.data[:self.size // 2])
        conn.close()

    def test_whole_body_as_206(self):
        status, headers, body, _ = request(API, "GET", "/download/206/" + LAUNCHER)
        self.assertEqual(status, 206)
        self.assertEqual(headers["content-range"],
                         "bytes 0-%d/%d" % (self.size - 1, self.size))
        self.assertEqual(body, self.data)

    def test_chosen_status_with_the_file_as_body(self):
        for code in (404, 500, 399, 200):
            with self.subTest(code=code):
                status, headers, body, _ = request(
                    API, "GET", "/download/status/%d/%s" % (code, LAUNCHER))
                self.assertEqual((status, body), (code, self.data))

    def test_slow_download_arrives_whole(self):
        status, _, body, _ = request(API, "GET", "/download/slow/1/%s?chunk=20000"
                                     % LAUNCHER)
        self.assertEqual((status, body), (200, self.data))

    def test_stall_goes_silent_after_the_first_bytes(self):
        with socket.create_connection(API, timeout=5) as s:
            s.sendall(("GET /download/stall/%s HTTP/1.1\r\nHost: x\r\n\r\n"
                       % LAUNCHER).encode())
            got = b""
            while b"\r\n\r\n" not in got or len(got.split(b"\r\n\r\n", 1)[1]) < 1024:
                got += s.recv(65536)
            head, body = got.split(b"\r\n\r\n", 1)
            self.assertIn(b"Content-Length: %d" % self.size, head)
            self.assertEqual(body, self.data[:1024])
            s.settimeout(0.5)
            with self.assertRaises(socket.timeout):
                s.recv(65536)

    def test_lying_lengths_and_endless_bodies(self):
        def raw(path):
            reply = raw_request(API, "GET /download/%s HTTP/1.1\r\nHost: x\r\n\r\n" % path)
            head, _, body = reply.partition(b"\r\n\r\n")
            return head.split(b"\r\n"), body
        endless = (self.data * 4)[:self.size + 300000]
        # a length that is not the body's: the body, then the connection closes
        head, body = raw("length/1099511627776/" + LAUNCHER)
        self.assertIn(b"Content-Length: 1099511627776", head)
        self.assertIn(b"Connection: close", head)
        self.assertEqual(body, self.data)
        # the true length, then more than it
        head, body = raw("endless/300000/" + LAUNCHER)
        self.assertIn(b"Content-Length: %d" % self.size, head)
        self.assertEqual(body, endless)
        # chunks without end beside a small length
        head, body = raw("length/10/chunked/endless/300000/" + LAUNCHER)
        self.assertIn(b"Content-Length: 10", head)
        self.assertIn(b"Transfer-Encoding: chunked", head)
        decoded = b""
        while body:
            size, _, rest = body.partition(b"\r\n")
            decoded += rest[:int(size, 16)]
            self.assertEqual(rest[int(size, 16):int(size, 16) + 2], b"\r\n")
            body = rest[int(size, 16) + 2:]
        self.assertEqual(decoded, endless)

    def test_trickle_sends_one_byte_at_a_time(self):
        with socket.create_connection(API, timeout=5) as s:
            s.sendall(("GET /download/trickle/300/%s HTTP/1.1\r\nHost: x\r\n\r\n"
                       % LAUNCHER).encode())
            got = b""
            while b"\r\n\r\n" not in got:
                got += s.recv(65536)
            head, body = got.split(b"\r\n\r\n", 1)
            self.assertIn(b"Content-Length: %d" % self.size, head)
            while len(body) < 3:
                piece = s.recv(65536)
                self.assertEqual(len(piece), 1)
                body += piece
            self.assertEqual(body, self.data[:3])

    def test_signatures(self):
        good = request(API, "GET", "/download/%s.sig" % LAUNCHER)[2]
        self.assertTrue(verify_signature(self.data, good))
        self.assertFalse(verify_signature(self.data + b"x", good))
        for variant in ("badsig", "slow/1/badsig", "badsig/206"):
            with self.subTest(variant=variant):
                status, _, sig, _ = request(
                    API, "GET", "/download/%s/%s.sig" % (variant, LAUNCHER))
                self.assertIn(status, (200, 206))
                self.assertEqual(len(sig), len(good))
                self.assertNotEqual(sig, good)
                self.assertFalse(verify_signature(self.data, sig))
                # the launcher itself comes through unchanged
                body = request(API, "GET", "/download/%s/%s" % (variant, LAUNCHER))[2]
                self.assertEqual(body, self.data)
        self.assertEqual(request(API, "GET", "/download/nosig/%s.sig" % LAUNCHER)[0], 404)
        self.assertEqual(request(API, "GET", "/download/nosig/" + LAUNCHER)[2], self.data)
        # a file that has no signature beside it
        status, _, sig, _ = request(API, "GET", "/download/badsig/one.bin.sig")
        self.assertEqual((status, len(sig)), (200, 256))
        self.assertEqual(request(API, "GET", "/download/one.bin.sig")[0], 404)

    def test_bad_addresses(self):
        for path in ("/download/missing.bin", "/download/", "/download/../config.json",
                     "/download/%2e%2e%2fconfig.json", "/download/bogus/" + LAUNCHER,
                     "/download/status/abc/" + LAUNCHER, "/download/status/99/" + LAUNCHER,
                     "/download/slow/" + LAUNCHER, "/download/length/" + LAUNCHER,
                     "/download/length/-5/" + LAUNCHER, "/download/trickle/0/" + LAUNCHER,
                     "/nothing"):
            with self.subTest(path=path):
                self.assertEqual(request(API, "GET", path)[0], 404)


def check(version, headers=None):
    path = "/clientversion.php?g=somu&v=" + urllib.parse.quote(version, safe=".")
    return request(API, "GET", path, headers=headers)


def configure(obj, merge=False):
    status, _, body, _ = request(API, "POST", "/_control/config"
                                 + ("?merge=1" if merge else ""),
                                 json.dumps(obj).encode())
    assert status == 200, body
    return json.loads(body)


def write_config_file(obj):
    path = os.path.join(WORK, "config.json")
    with open(path + ".tmp", "w") as f:
        f.write(obj if isinstance(obj, str) else json.dumps(obj))
    os.replace(path + ".tmp", path)


class VersionCheckTest(unittest.TestCase):

    def setUp(self):
        write_config_file({})
        self.assertEqual(request(API, "POST", "/_control/reset")[0], 200)

    tearDown = setUp

    def test_no_configuration_means_no_update(self):
        status, headers, body, _ = check("1.0.0.0")
        self.assertEqual((status, body), (200, b"-1"))
        self.assertEqual(headers["cache-control"], "no-store")

    def test_replies_are_sent_byte_for_byte(self):
        address = "http://127.0.0.1:%d/download/%s\r\n" % (API[1], LAUNCHER)
        raw = bytes(range(256))
        cases = [
            ({"body": "-1"}, 200, b"-1"),
            ({"body": "12345"}, 200, b"12345"),
            ({"body": "123456"}, 200, b"123456"),
            ({"body": " -12345"}, 200, b" -12345"),
            ({"body": address}, 200, address.encode()),
            ({"body": "9" * 3000}, 200, b"9" * 3000),
            ({"body": ""}, 200, b""),
            ({"body_b64": base64.b64encode(raw).decode(), "body": "x"}, 200, raw),
            ({"status": 404, "body": "123456"}, 404, b"123456"),
            ({"status": 399, "body": "123456"}, 399, b"123456"),
        ]
        for cfg, status, body in cases:
            with self.subTest(cfg=str(cfg)[:60]):
                configure(cfg)
                got = check("1.0.0.0")
                self.assertEqual((got[0], got[2]), (status, body))
                self.assertEqual(got[1]["content-length"], str(len(body)))

    def test_per_version_answers_win_over_the_default(self):
        configure({"body": "12345", "current_version": None, "versions": {
            "1.0.0.0": "-1",
            "1.0.0.1": {"status": 500, "body": "http://x/y.exe"},
            "None VerSion Supprot": "http://127.0.0.1/new.exe",
        }})
        for version, status, body in (("1.0.0.0", 200, b"-1"),
                                      ("1.0.0.1", 500, b"http://x/y.exe"),
                                      ("None VerSion Supprot", 200,
                                       b"http://127.0.0.1/new.exe"),
                                      ("3.0", 200, b"12345")):
            with self.subTest(version=version):
                got = check(version)
                self.assertEqual((got[0], got[2]), (status, body))

    def test_current_version_mode(self):
        base = "http://%s:%d" % API
        cases = [
            ({}, "2.0.0.0", b"-1"),
            ({}, "1.0.0.0", "%s/download/%s" % (base, LAUNCHER)),
            ({}, "2.0.0.1", "%s/download/%s" % (base, LAUNCHER)),
            ({}, "2.0.0.0.1", "%s/download/%s" % (base, LAUNCHER)),
            ({"download_variant": "slow/5", "download_suffix": "\r\n"}, "1.0",
             "%s/download/slow/5/%s\r\n" % (base, LAUNCHER)),
            ({"download_base": "http://example.invalid:81/"}, "1.0",
             "http://example.invalid:81/download/%s" % LAUNCHER),
            ({"download_url": "http://h/x.exe"}, "1.0", "http://h/x.exe"),
            ({"versions": {"1.0": "12345"}}, "1.0", b"12345"),
        ]
        for extra, version, reply in cases:
            with self.subTest(extra=extra, version=version):
                configure(dict({"current_version": "2.0.0.0",
                                "launcher_file": LAUNCHER, "body": "555555"},
                               **extra))
                if isinstance(reply, str):
                    reply = reply.encode()
                self.assertEqual(check(version)[2], reply)
        # the offered address really serves the launcher
        configure({"current_version": "2.0.0.0", "launcher_file": LAUNCHER})
        address = check("1.0.0.0")[2].decode()
        path = urllib.parse.urlsplit(address).path
        self.assertEqual(request(API, "GET", path)[2], file_bytes(LAUNCHER))

    def test_configuration_file_is_read_for_every_check(self):
        write_config_file({"body": "111111"})
        self.assertEqual(check("1")[2], b"111111")
        write_config_file({"body": "222222", "versions": {"1": "-1"}})
        self.assertEqual(check("1")[2], b"-1")
        self.assertEqual(check("2")[2], b"222222")
        # posted keys lie over the file until reset
        configure({"versions": {}})
        self.assertEqual(check("1")[2], b"222222")
        configure({"body": "333333"}, merge=True)
        got = json.loads(request(API, "GET", "/_control/config")[2])
        self.assertEqual(got, {"body": "333333", "versions": {}})
        request(API, "POST", "/_control/reset")
        self.assertEqual(check("1")[2], b"-1")
        # a broken file is a clear server error, not a made-up answer
        write_config_file('{"body": ')
        status, _, body, _ = check("1")
        self.assertEqual(status, 500)
        self.assertIn(b"bad config", body)
        write_config_file({})
        self.assertEqual(check("1")[2], b"-1")

    def test_bad_configurations_are_refused(self):
        configure({"body": "444444"})
        for payload in (b"not json", b"[1, 2]", b'{"body": '):
            with self.subTest(payload=payload):
                status = request(API, "POST", "/_control/config", payload)[0]
                self.assertEqual(status, 400)
                self.assertEqual(check("1")[2], b"444444")
        for cfg in ({"status": "200"}, {"status": 99}, {"body": 5},
                    {"body_b64": "!!"}, {"versions": {"1": 5}}, {"trickle_ms": -1},
                    {"length": 5}, {"length": "-5"}):
            with self.subTest(cfg=cfg):
                configure(cfg)
                status, _, body, _ = check("1")
                self.assertEqual(status, 500)
                self.assertIn(b"bad config", body)

    def test_requests_are_recorded_as_sent(self):
        configure({"versions": {"None VerSion Supprot": "123456"}})
        reply = raw_request(API, "GET /clientversion.php?g=somu&v=None VerSion "
                                 "Supprot HTTP/1.1\r\nHost: h\r\nConnection: close"
                                 "\r\n\r\n")
        self.assertTrue(reply.startswith(b"HTTP/1.1 200"))
        self.assertTrue(reply.endswith(b"\r\n\r\n123456"))
        request(API, "GET", "/download/" + LAUNCHER, headers={"Range": "bytes=5-"})
        seen = json.loads(request(API, "GET", "/_control/requests")[2])
        self.assertEqual([r["kind"] for r in seen], ["check", "download"])
        self.assertEqual(seen[0]["v"], "None VerSion Supprot")
        self.assertEqual(seen[0]["g"], "somu")
        self.assertEqual(seen[0]["target"],
                         "/clientversion.php?g=somu&v=None VerSion Supprot")
        self.assertEqual(seen[1]["headers"]["Range"], "bytes=5-")
        self.assertEqual(request(API, "DELETE", "/_control/requests")[0], 200)
        self.assertEqual(json.loads(request(API, "GET", "/_control/requests")[2]), [])

    def test_trickled_replies_and_lying_lengths(self):
        configure({"body": "abc", "trickle_ms": 300, "length": "65537"})
        with socket.create_connection(API, timeout=5) as s:
            s.sendall(b"GET /clientversion.php?g=somu&v=1 HTTP/1.1\r\nHost: x\r\n\r\n")
            got = b""
            while b"\r\n\r\n" not in got:
                got += s.recv(65536)
            head, body = got.split(b"\r\n\r\n", 1)
            self.assertIn(b"Content-Length: 65537", head)
            while True:
                piece = s.recv(65536)
                if not piece:
                    break
                self.assertEqual(len(piece), 1)
                body += piece
            self.assertEqual(body, b"abc")  # then the connection closes
        configure({"body": "abc", "trickle_ms": 1})
        got = check("1")
        self.assertEqual((got[1]["content-length"], got[2]), ("3", b"abc"))

    def test_dropped_and_delayed_replies(self):
        configure({"close": True})
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            check("1")
        configure({"delay_ms": 30, "body": "-1"})
        self.assertEqual(check("1")[2], b"-1")
        configure({"delay_ms": 60000})
        with self.assertRaises(socket.timeout):
            conn = http.client.HTTPConnection(*API, timeout=0.3)
            try:
                conn.request("GET", "/clientversion.php?g=somu&v=1")
                conn.getresponse()
            finally:
                conn.close()


class SignToolTest(unittest.TestCase):

    def test_keygen_keeps_an_existing_key_and_signs_verifiably(self):
        keys = os.path.join(WORK, "keys")

        def key_digest():
            with open(os.path.join(keys, "private.pem"), "rb") as f:
                return hashlib.sha256(f.read()).digest()

        before = key_digest()
        subprocess.run(["bash", os.path.join(HERE, "sign.sh"), "keygen", keys],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(key_digest(), before)
        for name in ("public.pem", "public.der", "public.rsa.der"):
            self.assertTrue(os.path.getsize(os.path.join(keys, name)) > 0)
        self.assertEqual(os.stat(os.path.join(keys, "private.pem")).st_mode & 0o077, 0)

    def test_bad_arguments_print_usage(self):
        for args in ([], ["sign"], ["keygen"], ["frobnicate", "x"]):
            with self.subTest(args=args):
                run = subprocess.run(["bash", os.path.join(HERE, "sign.sh")] + args,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(run.returncode, 2)
                self.assertIn(b"usage:", run.stderr)

    def test_missing_input_leaves_no_signature(self):
        target = os.path.join(WORK, "absent.bin")
        run = subprocess.run(["bash", os.path.join(HERE, "sign.sh"), "sign",
                              os.path.join(WORK, "keys", "private.pem"), target],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(run.returncode, 1)
        self.assertFalse(os.path.exists(target + ".sig"))


class ServeScriptTest(unittest.TestCase):
    """tools/serve_demo.sh starts both servers, reports them, and stops them."""

    SCRIPT = os.path.join(os.path.dirname(HERE), "serve_demo.sh")

    def setUp(self):
        self.tmp = tempfile.mkdtemp(dir=WORK)
        self.pidfile = os.path.join(self.tmp, "pids")
        self.env = dict(os.environ, QELMAR_SITE_PORT="0", QELMAR_API_PORT="0",
                        QELMAR_DEMO_LOGDIR=self.tmp)
        self.addCleanup(self.kill_leftovers)

    def pids(self):
        with open(self.pidfile) as f:
            return [int(x) for x in f.read().split()]

    def kill_leftovers(self):
        if os.path.exists(self.pidfile):
            for pid in self.pids():
                if alive(pid):
                    os.kill(pid, 15)

    def urls(self, text):
        env = dict(line.split("=", 1) for line in text.splitlines())
        return (urllib.parse.urlsplit(env["QELMAR_SITE_URL"]),
                urllib.parse.urlsplit(env["QELMAR_API_URL"]))

    def test_background_start_and_stop(self):
        run = subprocess.run(["bash", self.SCRIPT, "--pidfile", self.pidfile],
                             env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(run.returncode, 0, run.stderr)
        site, api = self.urls(run.stdout.decode())
        pids = self.pids()
        self.assertEqual(len(pids), 2)
        self.assertEqual(request((site.hostname, site.port), "GET", "/whoami")[2],
                         b"anonymous")
        self.assertEqual(check_at((api.hostname, api.port), "1")[2], b"-1")
        # a second start with the same pid file is refused while they run
        again = subprocess.run(["bash", self.SCRIPT, "--pidfile", self.pidfile],
                               env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(again.returncode, 1)
        self.assertEqual(self.pids(), pids)
        stop = subprocess.run(["bash", self.SCRIPT, "--stop", "--pidfile",
                               self.pidfile], stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(stop.returncode, 0, stop.stderr)
        self.assertFalse(any(alive(p) for p in pids))
        self.assertFalse(os.path.exists(self.pidfile))
        with open(os.path.join(self.tmp, "site.log")) as f:
            self.assertIn("GET /whoami", f.read())

    def test_foreground_stops_both_on_sigterm(self):
        proc = subprocess.Popen(["bash", self.SCRIPT, "--foreground", "--pidfile",
                                 self.pidfile], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = b""
        while out.count(b"\n") < 2:
            data = proc.stdout.read1(4096)
            if not data:
                break
            out += data
        site, _ = self.urls(out.decode())
        self.assertEqual(request((site.hostname, site.port), "GET", "/whoami")[0], 200)
        pids = self.pids()
        proc.terminate()
        self.assertEqual(proc.wait(30), 143)
        proc.stdout.close()
        self.assertFalse(any(alive(p) for p in pids))
        self.assertFalse(os.path.exists(self.pidfile))


def alive(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b"demo_site" in f.read()
    except OSError:
        return False


def check_at(server, version):
    return request(server, "GET", "/clientversion.php?g=somu&v=" + version)


if __name__ == "__main__":
    unittest.main()
