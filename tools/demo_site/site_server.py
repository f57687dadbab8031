#!/usr/bin/python3
"""Demo web site of the game Qelmar: login page, game page and a few more.

    /usr/bin/python3 tools/demo_site/site_server.py [--host H] [--port N]

Pages (all self-contained, nothing is fetched from elsewhere):
  GET  /client/gamecode/somu/skin/as/   login page (660 x 360, no scroll bars)
  POST /client/gamecode/somu/skin/as/   log in (form fields code, pwd, server);
  POST /login                           the same
       wrong account or password: the login page again, HTTP 200, with an error;
       right one (demo / demo123): cookie qelmar_session, 303 to
       /play_gamecode/somu/?server=N
  GET  /play_gamecode/...               the game page (canvas game); without a
                                        session it says so and links to the login
  GET  /news/ /help/ /register/ /forgot/   plain pages with links
  GET  /frames/                         top-level links plus two iframes
  GET  /frames/set/                     a <frameset> page
  GET  /frames/a.html /frames/b.html    the framed documents, with links
  GET  /logout                          drops the session cookie
  GET  /whoami                          the session's user as text, or "anonymous"
  GET  /saved?value=...                 the game page reports the save it keeps in the
                                        page's local storage (204, nothing stored here)
  GET  /static/...                      script, style sheet and PNG pictures,
                                        cacheable (max-age 86400, ETag, 304)
"""

import hashlib
import hmac
import html
import http.cookies
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import demo_common  # noqa: E402
import demo_images  # noqa: E402

LOGIN_PATH = "/client/gamecode/somu/skin/as/"
GAME_PATH = "/play_gamecode/somu/"
USERS = {"demo": "demo123"}
SESSION_COOKIE = "qelmar_session"
SESSION_AGE = 86400
# The session value is the user name and a keyed digest of it. The key is
# fixed so that a session stays valid across restarts of the demo site.
SESSION_KEY = b"qelmar-demo-site-session-key"
SERVERS = {"1": "1区 晨曦", "2": "2区 星落"}

NO_STORE = [("Cache-Control", "no-store")]


def session_value(user):
    mac = hmac.new(SESSION_KEY, user.encode("utf-8"), hashlib.sha256)
    return "%s.%s" % (user, mac.hexdigest()[:32])


def session_user(cookie_header):
    """The user of a valid session cookie, or None."""
    if not cookie_header:
        return None
    jar = http.cookies.SimpleCookie()
    try:
        jar.load(cookie_header)
    except http.cookies.CookieError:
        return None
    morsel = jar.get(SESSION_COOKIE)
    if morsel is None:
        return None
    user, _, _ = morsel.value.partition(".")
    if user in USERS and hmac.compare_digest(morsel.value,
                                             session_value(user)):
        return user
    return None


def esc(text):
    return html.escape(text, quote=True)


HEAD = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<meta charset="utf-8">
<title>%s</title>
<link rel="icon" href="/static/icon.png">
%s%s
</head>
"""


def page(title, body, style="", scripts="", head_extra=""):
    css = "<style>\n%s\n</style>" % style if style else ""
    return (HEAD % (esc(title), css, head_extra) + "<body>\n" + body + scripts
            + "\n</body>\n</html>\n")


LOGIN_STYLE = """
html, body { margin: 0; padding: 0; width: 660px; height: 360px; overflow: hidden; }
body { position: relative; color: #f3e6c4; background: #181234;
  background: linear-gradient(135deg, #2c1d4e 0%, #15213f 55%, #0b1124 100%);
  font: 13px "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; }
.art { position: absolute; left: 0; top: 0; width: 360px; height: 360px; }
.logo { position: absolute; left: 40px; top: 86px; font: bold 54px Georgia, serif;
  color: #ffd36b; letter-spacing: 2px; text-shadow: 0 3px 10px #000; }
.tag { position: absolute; left: 44px; top: 160px; font-size: 18px; color: #e9d9ad; }
.note { position: absolute; left: 44px; top: 196px; width: 280px; line-height: 20px;
  color: #a9a3c4; }
.stars { position: absolute; left: 40px; top: 258px; }
.stars img { margin-right: 6px; vertical-align: middle; }
.panel { position: absolute; left: 378px; top: 20px; width: 256px; height: 318px;
  margin: 0; padding: 0 20px; box-sizing: border-box; background: #120d26;
  background: rgba(8, 6, 20, 0.6); border: 1px solid #b08d3c; border-radius: 8px; }
.panel h1 { margin: 12px 0 8px; font-size: 18px; text-align: center; color: #ffd36b; }
.panel label { display: block; margin: 6px 0 3px; color: #e9d9ad; }
.panel input, .panel select { display: block; width: 100%; height: 26px; margin: 0;
  padding: 0 6px; box-sizing: border-box; border: 1px solid #6c5a2c; border-radius: 4px;
  background: #fbf7ea; color: #222; font-size: 13px; }
.error { height: 18px; margin-top: 6px; color: #ff8a78; font-size: 12px; line-height: 18px; }
.panel button { display: block; width: 100%; height: 32px; margin-top: 4px;
  border: 1px solid #8a6a1c; border-radius: 4px; cursor: pointer;
  background: #d9a93c; background: linear-gradient(#f4cf6a, #c48d22);
  color: #3a2405; font-size: 15px; font-weight: bold; letter-spacing: 4px; }
.hint { margin-top: 8px; text-align: center; color: #bfb59a; font-size: 12px; }
.links { margin-top: 4px; text-align: center; font-size: 12px; }
.links a { color: #9fc3ff; margin: 0 6px; }
"""


def login_page(error="", account="", server="1"):
    options = "".join(
        '<option value="%s"%s>%s</option>' % (
            key, ' selected' if key == server else '', esc(name))
        for key, name in sorted(SERVERS.items()))
    body = """<div class="art">
<div class="logo">Qelmar</div>
<div class="tag">星落之境 · 极速登录</div>
<div class="note">接住坠落的星辰，累积你的积分。登录后即可进入游戏。</div>
<div class="stars"><img src="/static/star.png" width="32" height="32" alt="">\
<img src="/static/star.png" width="24" height="24" alt="">\
<img src="/static/star.png" width="16" height="16" alt=""></div>
</div>
<form class="panel" id="loginform" method="post" action="%(action)s" autocomplete="off">
<h1>账号登录</h1>
<label for="code">账号</label>
<input type="text" id="code" name="code" maxlength="32" value="%(account)s" autofocus>
<label for="pwd">密码</label>
<input type="password" id="pwd" name="pwd" maxlength="64" value="">
<label for="server">服务器</label>
<select id="server" name="server">%(options)s</select>
<div class="error" id="error">%(error)s</div>
<button type="submit" id="login">登录</button>
<div class="hint">演示账号：demo　密码：demo123</div>
<div class="links"><a href="/register/">注册账号</a><a href="/forgot/">忘记密码</a></div>
</form>
""" % {"action": LOGIN_PATH, "account": esc(account), "options": options,
       "error": esc(error)}
    return page("Qelmar 账号登录", body, LOGIN_STYLE)


PLAIN_STYLE = """
body { margin: 0; padding: 24px 32px; background: #14112a; color: #eadfc0;
  font: 14px "Microsoft YaHei", "WenQuanYi Micro Hei", sans-serif; }
a { color: #9fc3ff; }
h1 { color: #ffd36b; font-size: 22px; }
li { margin: 6px 0; }
"""


def plain_page(title, inner):
    return page(title, "<h1>%s</h1>\n%s" % (esc(title), inner), PLAIN_STYLE)


NEWS = plain_page("新闻公告", """<ul>
<li><a href="/news/1.html">星落之境新版本上线</a></li>
<li><a href="/news/2.html">2区 星落 开放公告</a></li>
</ul>
<p><a href="%s?server=1" id="back">返回游戏</a></p>
""" % GAME_PATH)

NEWS_ITEM = plain_page("新闻", """<p>公告内容：流星雨活动期间积分加倍。</p>
<p><a href="/news/">返回新闻列表</a> <a href="%s?server=1">返回游戏</a></p>
""" % GAME_PATH)

HELP = plain_page("游戏帮助", """<p>用鼠标或方向键（←/→，A/D）移动星篮，接住坠落的星星得 10 分；
直接点中星星得 5 分。空格键暂停。</p>
<p><a href="/news/">新闻公告</a></p>
""")

REGISTER = plain_page("注册账号", """<p>演示站点不开放注册，请使用演示账号 demo / demo123。</p>
<p><a href="%s" id="tologin">返回登录</a></p>
""" % LOGIN_PATH)

FORGOT = plain_page("忘记密码", """<p>演示账号的密码是 demo123。</p>
<p><a href="%s" id="tologin">返回登录</a></p>
""" % LOGIN_PATH)

FRAMES = page("框架页面", """<h1>框架页面</h1>
<p id="toplinks"><a href="/news/?from=frames-top" id="toplink">新闻公告（顶层链接）</a>
 <a href="/frames/set/">框架集版本</a></p>
<iframe id="framea" name="framea" src="/frames/a.html" width="360" height="200"></iframe>
<iframe id="frameb" name="frameb" src="/frames/b.html" width="360" height="200"></iframe>
""", PLAIN_STYLE)

FRAMESET = """<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN">
<html lang="zh-CN">
<head>
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<meta charset="utf-8">
<title>框架集页面</title>
</head>
<frameset cols="50%,50%">
<frame name="left" src="/frames/a.html">
<frame name="right" src="/frames/b.html">
</frameset>
</html>
"""

FRAME_A = plain_page("框架 A", """<p><a href="/news/?from=frame-a" id="linka">新闻公告（框架 A）</a></p>
<p><a href="/help/?from=frame-a"><img src="/static/star.png" width="32" height="32" alt="帮助"></a></p>
""")

FRAME_B = plain_page("框架 B", """<p><a href="/help/?from=frame-b" id="linkb">游戏帮助（框架 B）</a></p>
<p><a href="/frames/a.html">打开框架 A</a></p>
""")

GAME_STYLE = """
html, body { margin: 0; padding: 0; }
body { background: #0c0a1c; color: #eadfc0;
  font: 14px "Microsoft YaHei", "WenQuanYi Micro Hei", sans-serif; }
a { color: #9fc3ff; }
.top { height: 36px; line-height: 36px; padding: 0 16px; background: #1d1738;
  border-bottom: 1px solid #6c5a2c; }
.top span { margin-right: 18px; }
.top a { margin-right: 14px; }
.main { width: 800px; margin: 14px auto; }
#game { display: block; width: 800px; height: 450px; border: 1px solid #6c5a2c;
  background: #101535; cursor: crosshair; }
.stats { margin-top: 8px; }
.stats span { margin-right: 22px; }
.banner { margin-top: 10px; }
.banner img { border: 0; }
.plain { color: #a9a3c4; }
.notice { width: 420px; margin: 80px auto; padding: 24px; text-align: center;
  background: #1d1738; border: 1px solid #6c5a2c; border-radius: 8px; }
"""


def game_page(user, server):
    server_name = SERVERS.get(server, "%s区" % server)
    if user is None:
        body = """<div class="notice" id="not-logged-in">
<h1>您尚未登录</h1>
<p>not logged in</p>
<p><a href="%s" id="tologin">返回登录页面</a></p>
</div>
""" % LOGIN_PATH
        return page("Qelmar", body, GAME_STYLE)
    body = """<div class="top">
<span>玩家：<b id="user">%(user)s</b></span>
<span>服务器：<b id="server">%(server)s</b></span>
<a href="/news/" id="newslink">新闻公告</a>
<a href="/help/" target="_blank" id="helplink">游戏帮助（新窗口）</a>
<a href="/frames/" id="frameslink">框架页面</a>
<a id="nohref">没有地址的链接</a>
<a href="/logout" id="logout">退出登录</a>
</div>
<div class="main">
<canvas id="game" width="800" height="450"></canvas>
<div class="stats">
<span>得分：<b id="score">0</b></span>
<span>接住：<b id="caught">0</b></span>
<span>漏掉：<b id="missed">0</b></span>
<span>帧数：<b id="frames">0</b></span>
<span>右键：<b id="rclicks">0</b></span>
<span id="state">进行中</span>
</div>
<div class="banner"><a href="/news/?from=banner" id="bannerlink"><img src="/static/banner.png" width="240" height="60" alt="新闻公告"></a></div>
<p class="plain" id="plaintext">用鼠标或 ←/→ 键移动星篮接住星星，空格键暂停。</p>
</div>
""" % {"user": esc(user), "server": esc(server_name)}
    scripts = '\n<script src="/static/game.js"></script>'
    return page("Qelmar - %s" % server_name, body, GAME_STYLE, scripts,
                '\n<link rel="stylesheet" href="/static/game.css">')


GAME_CSS = """/* extra look of the game page; kept apart so that it is cached */
#game:focus { outline: 1px solid #ffd36b; }
.stats b { color: #ffd36b; }
"""

GAME_JS = r"""/* Falling stars: move the basket with the mouse or the arrow keys,
   catch stars (10 points) or click them (5 points). Space pauses. */
(function () {
  'use strict';
  var canvas = document.getElementById('game');
  if (!canvas || !canvas.getContext) { return; }
  var ctx = canvas.getContext('2d');
  var W = canvas.width, H = canvas.height;
  function el(id) { return document.getElementById(id); }
  function load(src) { var i = new Image(); i.src = src; return i; }
  var img = { sky: load('/static/sky.png'), star: load('/static/star.png'),
              basket: load('/static/basket.png') };
  var s = { score: 0, caught: 0, missed: 0, paused: false, x: W / 2,
            stars: [], wait: 0, speed: 90, frames: 0, left: false, right: false,
            rclicks: 0, flash: [] };
  var BW = 96, BH = 24, BY = H - 40;

  function text(id, v) { var e = el(id); if (e) { e.innerHTML = String(v); } }
  function spawn() {
    s.stars.push({ x: 24 + Math.random() * (W - 48), y: -20, r: 16,
                   vy: s.speed * (0.7 + Math.random() * 0.6),
                   a: Math.random() * 6.28, va: (Math.random() - 0.5) * 4 });
  }
  function points(n, x, y) {
    s.score += n; text('score', s.score);
    s.flash.push({ x: x, y: y, t: 0.8, n: n });
  }
  function step(dt) {
    var v = 420 * dt;
    if (s.left) { s.x -= v; }
    if (s.right) { s.x += v; }
    s.x = Math.max(BW / 2, Math.min(W - BW / 2, s.x));
    s.wait -= dt;
    if (s.wait <= 0) { spawn(); s.wait = 0.5 + Math.random() * 0.7; }
    s.speed = Math.min(260, s.speed + dt * 2);
    for (var i = s.stars.length - 1; i >= 0; i--) {
      var st = s.stars[i];
      st.y += st.vy * dt; st.a += st.va * dt;
      if (st.y + st.r >= BY && st.y - st.r <= BY + BH &&
          Math.abs(st.x - s.x) <= BW / 2 + st.r / 2) {
        s.stars.splice(i, 1); s.caught++; text('caught', s.caught);
        points(10, st.x, BY - 10);
      } else if (st.y - st.r > H) {
        s.stars.splice(i, 1); s.missed++; text('missed', s.missed);
      }
    }
    for (var j = s.flash.length - 1; j >= 0; j--) {
      s.flash[j].t -= dt; s.flash[j].y -= 30 * dt;
      if (s.flash[j].t <= 0) { s.flash.splice(j, 1); }
    }
  }
  function draw() {
    if (img.sky.complete && img.sky.width) { ctx.drawImage(img.sky, 0, 0, W, H); }
    else { ctx.fillStyle = '#101535'; ctx.fillRect(0, 0, W, H); }
    for (var i = 0; i < s.stars.length; i++) {
      var st = s.stars[i];
      ctx.save(); ctx.translate(st.x, st.y); ctx.rotate(st.a);
      if (img.star.complete && img.star.width) {
        ctx.drawImage(img.star, -st.r, -st.r, st.r * 2, st.r * 2);
      } else { ctx.fillStyle = '#ffd36b'; ctx.fillRect(-8, -8, 16, 16); }
      ctx.restore();
    }
    if (img.basket.complete && img.basket.width) {
      ctx.drawImage(img.basket, s.x - BW / 2, BY, BW, BH);
    } else { ctx.fillStyle = '#6ab0ff'; ctx.fillRect(s.x - BW / 2, BY, BW, BH); }
    ctx.font = 'bold 16px sans-serif'; ctx.textAlign = 'center';
    for (var j = 0; j < s.flash.length; j++) {
      ctx.fillStyle = 'rgba(255,211,107,' + Math.min(1, s.flash[j].t) + ')';
      ctx.fillText('+' + s.flash[j].n, s.flash[j].x, s.flash[j].y);
    }
    ctx.textAlign = 'left'; ctx.fillStyle = '#ffd36b';
    ctx.fillText('SCORE ' + s.score, 12, 24);
    if (s.paused) {
      ctx.fillStyle = 'rgba(0,0,0,0.5)'; ctx.fillRect(0, 0, W, H);
      ctx.fillStyle = '#fff'; ctx.textAlign = 'center'; ctx.font = 'bold 32px sans-serif';
      ctx.fillText('PAUSE', W / 2, H / 2);
    }
  }
  var last = null;
  function frame(t) {
    if (last === null) { last = t; }
    var dt = Math.min(0.05, Math.max(0, (t - last) / 1000));
    last = t;
    if (!s.paused) { step(dt); }
    draw();
    s.frames++;
    if (s.frames % 15 === 0) { text('frames', s.frames); }
    window.requestAnimationFrame(frame);
  }
  function pos(e) {
    var r = canvas.getBoundingClientRect();
    return { x: (e.clientX - r.left) * W / r.width, y: (e.clientY - r.top) * H / r.height };
  }
  canvas.addEventListener('mousemove', function (e) { s.x = pos(e).x; });
  canvas.addEventListener('click', function (e) {
    var p = pos(e);
    for (var i = s.stars.length - 1; i >= 0; i--) {
      var st = s.stars[i];
      if (Math.abs(st.x - p.x) <= st.r + 4 && Math.abs(st.y - p.y) <= st.r + 4) {
        s.stars.splice(i, 1); points(5, p.x, p.y); return;
      }
    }
  });
  function key(e, down) {
    var k = e.keyCode;
    if (k === 37 || k === 65) { s.left = down; }
    else if (k === 39 || k === 68) { s.right = down; }
    else if (k === 32 && down) {
      s.paused = !s.paused; text('state', s.paused ? '暂停' : '进行中');
    } else { return; }
    if (e.preventDefault) { e.preventDefault(); }
  }
  document.addEventListener('keydown', function (e) { key(e, true); });
  document.addEventListener('keyup', function (e) { key(e, false); });
  /* right-button presses are counted so that one can see whether they reach the page */
  document.addEventListener('mousedown', function (e) {
    if (e.button === 2) { s.rclicks++; text('rclicks', s.rclicks); }
  });
  /* the player's save lives in the page's local storage; the page reports it, so that one
     can see whether it outlives a cache cleaning */
  try {
    var save = window.localStorage.getItem('qelmar-save');
    if (!save) {
      save = 'save-' + Date.now() + '-' + Math.floor(Math.random() * 1e6);
      window.localStorage.setItem('qelmar-save', save);
    }
    load('/saved?value=' + encodeURIComponent(save));
  } catch (e) { /* no storage: nothing to report */ }
  window.requestAnimationFrame(frame);
})();
"""


class Static:
    """The cacheable files under /static/, made once at start."""

    def __init__(self):
        self.files = {}
        started = time.time()
        self.last_modified = time.strftime("%a, %d %b %Y %H:%M:%S GMT",
                                           time.gmtime(started))
        for name, data in demo_images.all_images().items():
            self.add(name, data, "image/png")
        self.add("game.js", GAME_JS.encode("utf-8"),
                 "application/javascript; charset=utf-8")
        self.add("game.css", GAME_CSS.encode("utf-8"),
                 "text/css; charset=utf-8")

    def add(self, name, data, ctype):
        etag = '"%s"' % hashlib.sha1(data).hexdigest()[:20]
        self.files[name] = (data, ctype, etag)


class SiteHandler(demo_common.Handler):

    static = None  # set at start

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        query = urllib.parse.parse_qs(url.query)
        user = session_user(self.headers.get("Cookie"))
        if path in (LOGIN_PATH, LOGIN_PATH.rstrip("/")):
            self.send_html(login_page())
        elif "play_gamecode" in path:
            server = query.get("server", ["1"])[0]
            if not (server.isdigit() and len(server) <= 3):
                server = "1"
            self.send_html(game_page(user, server))
        elif path == "/whoami":
            self.send_text(200, user or "anonymous", headers=NO_STORE)
        elif path == "/saved":
            self.send_response(204)
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
        elif path.startswith("/static/"):
            self.send_static(path[len("/static/"):])
        elif path == "/favicon.ico":
            self.send_static("icon.png")
        elif path == "/logout":
            self.send_response(303)
            self.send_header("Location", self.host_base() + LOGIN_PATH)
            self.send_header("Set-Cookie", "%s=; Path=/; Max-Age=0"
                             % SESSION_COOKIE)
            self.send_header("Content-Length", "0")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
        elif path == "/":
            self.redirect(LOGIN_PATH)
        else:
            pages = {
                "/news/": NEWS, "/news/1.html": NEWS_ITEM,
                "/news/2.html": NEWS_ITEM, "/help/": HELP,
                "/register/": REGISTER, "/forgot/": FORGOT,
                "/frames/": FRAMES, "/frames/set/": FRAMESET,
                "/frames/a.html": FRAME_A, "/frames/b.html": FRAME_B,
            }
            if path in pages:
                self.send_html(pages[path])
            else:
                self.send_html(plain_page("页面不存在", '<p><a href="%s">返回登录</a></p>'
                                          % LOGIN_PATH), status=404)

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        if path not in (LOGIN_PATH, LOGIN_PATH.rstrip("/"), "/login"):
            self.send_text(405, "method not allowed\n")
            return
        body = self.read_body(limit=64 * 1024)
        if body is None:
            self.close_connection = True
            self.send_text(400, "bad request body\n")
            return
        form = urllib.parse.parse_qs(body.decode("utf-8", "replace"),
                                     keep_blank_values=True)

        def field(*names):
            for n in names:
                if n in form:
                    return form[n][0]
            return ""

        account = field("code", "account", "user").strip()
        password = field("pwd", "password")
        server = field("server") or "1"
        if server not in SERVERS:
            server = "1"
        if not account or not password:
            self.log_message("login refused: empty account or password")
            self.send_html(login_page("请输入账号和密码。", account, server))
            return
        if USERS.get(account) != password:
            self.log_message("login refused for %r", account)
            self.send_html(login_page("账号或密码错误，请重新输入。", account,
                                      server))
            return
        self.log_message("login ok for %r", account)
        self.send_response(303)
        self.send_header("Location", "%s%s?server=%s"
                         % (self.host_base(), GAME_PATH, server))
        self.send_header("Set-Cookie", "%s=%s; Path=/; Max-Age=%d; HttpOnly"
                         % (SESSION_COOKIE, session_value(account),
                            SESSION_AGE))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", self.host_base() + where)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_html(self, text, status=200):
        self.send_bytes(status, text.encode("utf-8"),
                        "text/html; charset=utf-8", headers=NO_STORE)

    def send_static(self, name):
        entry = self.static.files.get(name)
        if entry is None:
            self.send_text(404, "no such file\n")
            return
        data, ctype, etag = entry
        headers = [("Cache-Control", "public, max-age=86400"),
                   ("ETag", etag),
                   ("Last-Modified", self.static.last_modified)]
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            for h in headers:
                self.send_header(*h)
            self.end_headers()
            return
        self.send_bytes(200, data, ctype, headers=headers)


def main(argv=None):
    args = demo_common.parse_args("Demo web site of Qelmar (login and game "
                                  "pages).", 8480, argv=argv)
    SiteHandler.static = Static()
    demo_common.serve(SiteHandler, args)


if __name__ == "__main__":
    main()
