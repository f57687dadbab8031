#!/usr/bin/python3
"""Demo interface server of Qelmar: version check and launcher downloads.

    /usr/bin/python3 tools/demo_site/interface_server.py
        [--host H] [--port N] [--config FILE.json] [--files DIR]

Version check
  GET /clientversion.php?g=somu&v=VERSION
  The reply comes from the JSON configuration: the --config file, read again
  for every request, with the keys last posted to /_control/config laid over
  it. Keys (all optional):
    "status": 200              status of the reply (200-599)
    "body": "-1"               reply body as text (sent as UTF-8)
    "body_b64": "..."          reply body as exact bytes, base64 (wins over body)
    "headers": {"N": "V"}      extra reply headers
    "delay_ms": 0              wait this long before replying
    "close": false             true: drop the connection without any reply
    "trickle_ms": 0            send the body one byte every this many
                               milliseconds
    "length": "N"              announce this Content-Length instead of the
                               body's own (the connection closes after the
                               body)
    "versions": {"1.0.0.0": REPLY, ...}
                               reply for one version text; REPLY is a text
                               (the body, status 200) or an object with the
                               keys status/body/body_b64/headers/delay_ms/close/
                               trickle_ms/length
    "current_version": "2.0.0.0"
                               "current version" mode for the versions not in
                               "versions": "-1" when v equals it, else the
                               download address of the launcher file
    "launcher_file": "Qelmar.exe"   file of --files offered in that mode
    "download_variant": ""     variant path put before the file name, e.g.
                               "half" or "slow/20" (see downloads below)
    "download_base": ""        scheme and host of the address (default: the
                               Host the check was sent to)
    "download_url": ""         the whole address, instead of the above
    "download_suffix": ""      appended to the address, e.g. "\r\n"
  Precedence: "versions" entry, then "current_version" mode, then the
  top-level status/body. With no configuration at all the reply is "-1".

Control (for tests)
  GET    /_control/config      the configuration in force, as JSON
  POST   /_control/config      JSON object laid over the file (replaces the
                               previous one; ?merge=1 merges into it instead)
  GET    /_control/requests    the requests seen so far, as a JSON list
  DELETE /_control/requests    forget them
  POST   /_control/reset       forget the posted configuration and requests

Downloads (files of --files; NAME is a plain file name)
  /download/NAME               Content-Length, HEAD, Range (206, 416)
  /download/nolength/NAME      HTTP/1.0 reply without Content-Length; the body
                               ends when the connection closes
  /download/chunked/NAME       chunked transfer coding, no Content-Length
  /download/status/CODE/NAME   that status (200-599) with the file as body
  /download/half/NAME          announces the whole length, sends half, closes
  /download/slow/MS/NAME       sleeps MS milliseconds between pieces
                               (piece size: ?chunk=BYTES, default 4096)
  /download/206/NAME           status 206 with the whole body
  /download/stall/NAME         headers and the first bytes (at most 1024,
  /download/stall/SEC/NAME     half the body), then silence for SEC seconds
                               (default 600), then the connection closes
  /download/length/N/NAME      announces N as the Content-Length, whatever the
                               body (with chunked: both headers; otherwise
                               the connection closes after the body)
  /download/endless/NAME       after the file, its bytes again and again
  /download/endless/MAX/NAME   until the client hangs up or MAX more bytes
                               have gone (default 1 GiB), then closes
  /download/trickle/MS/NAME    the body one byte every MS milliseconds
  /download/badsig/NAME.sig    a signature that does not match (the real one
                               with bits flipped); other names served as usual
  /download/nosig/NAME.sig     404; other names served as usual
  Variants combine in any order, e.g. /download/slow/50/badsig/NAME. The
  signature of a file is the file NAME.sig beside it, so a launcher that adds
  ".sig" to its download address gets the signature through the same variant.
"""

import base64
import email.utils
import json
import os
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import demo_common  # noqa: E402

CHECK_PATH = "/clientversion.php"
DEFAULT_LAUNCHER = "Qelmar.exe"
NO_STORE = ("Cache-Control", "no-store")
MAX_RECORDS = 10000
ENDLESS_MAX = 1 << 30  # what an endless body sends at most, should no client hang up


class ConfigError(Exception):
    pass


class State:
    """Configuration and request record shared by all handler threads."""

    def __init__(self, config_path, files_dir):
        self.config_path = config_path
        self.files_dir = files_dir
        self.lock = threading.Lock()
        self.overlay = {}
        self.requests = []
        self.seq = 0

    def read_file_config(self):
        if not self.config_path:
            return {}
        last_error = None
        # A test may be rewriting the file right now; give it a moment.
        for attempt in range(3):
            try:
                with open(self.config_path, "rb") as f:
                    data = json.loads(f.read().decode("utf-8"))
            except FileNotFoundError:
                return {}
            except (ValueError, UnicodeDecodeError, OSError) as e:
                last_error = e
                time.sleep(0.02)
                continue
            if not isinstance(data, dict):
                raise ConfigError("%s: the top level is not a JSON object"
                                  % self.config_path)
            return data
        raise ConfigError("%s: %s" % (self.config_path, last_error))

    def config(self):
        cfg = dict(self.read_file_config())
        with self.lock:
            cfg.update(self.overlay)
        return cfg

    def set_overlay(self, obj, merge=False):
        with self.lock:
            if merge:
                self.overlay.update(obj)
            else:
                self.overlay = dict(obj)

    def record(self, entry):
        with self.lock:
            self.seq += 1
            entry["seq"] = self.seq
            self.requests.append(entry)
            del self.requests[:-MAX_RECORDS]

    def recorded(self):
        with self.lock:
            return list(self.requests)

    def clear(self, overlay=False):
        with self.lock:
            self.requests = []
            if overlay:
                self.overlay = {}


def split_query(query):
    """Query text -> dict; '%xx' is decoded, '+' is kept as it is."""
    out = {}
    for part in query.split("&"):
        if not part:
            continue
        key, _, value = part.partition("=")
        out.setdefault(urllib.parse.unquote(key, "latin-1"),
                       urllib.parse.unquote(value, "latin-1"))
    return out


class Reply:
    def __init__(self, status, body, headers, delay, close, trickle, length):
        self.status = status
        self.body = body
        self.headers = headers
        self.delay = delay      # seconds
        self.close = close
        self.trickle = trickle  # seconds between the bytes of the body
        self.length = length    # announced Content-Length text, or None


def reply_spec(spec):
    """A configured reply (text or object) -> Reply."""
    if isinstance(spec, str):
        spec = {"body": spec}
    if not isinstance(spec, dict):
        raise ConfigError("a reply must be a text or an object, not %r"
                          % (spec,))
    status = spec.get("status", 200)
    if not isinstance(status, int) or not 200 <= status <= 599:
        raise ConfigError("bad status %r" % (status,))
    if spec.get("body_b64") is not None:
        try:
            body = base64.b64decode(spec["body_b64"], validate=True)
        except (ValueError, TypeError) as e:
            raise ConfigError("bad body_b64: %s" % e)
    else:
        body = spec.get("body", "-1")
        if not isinstance(body, str):
            raise ConfigError("body must be a text, not %r" % (body,))
        body = body.encode("utf-8")
    headers = spec.get("headers") or {}
    if not isinstance(headers, dict):
        raise ConfigError("headers must be an object")
    delay = spec.get("delay_ms", 0)
    if not isinstance(delay, (int, float)) or delay < 0:
        raise ConfigError("bad delay_ms %r" % (delay,))
    trickle = spec.get("trickle_ms", 0)
    if not isinstance(trickle, (int, float)) or trickle < 0:
        raise ConfigError("bad trickle_ms %r" % (trickle,))
    length = spec.get("length")
    if length is not None and not (isinstance(length, str) and length.isdigit()):
        raise ConfigError("length must be a text of digits, not %r" % (length,))
    return Reply(status, body, headers, delay / 1000.0, bool(spec.get("close")),
                 trickle / 1000.0, length)


def parse_range(header, size):
    """A single "bytes=a-b" range -> (start, end) inclusive; "unsatisfiable";
    or None when the header is to be ignored (absent, malformed, several)."""
    if not header:
        return None
    m = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header)
    if not m or (m.group(1) == "" and m.group(2) == ""):
        return None
    first, last = m.groups()
    if first == "":
        suffix = int(last)
        if suffix == 0 or size == 0:
            return "unsatisfiable"
        return max(0, size - suffix), size - 1
    start = int(first)
    end = int(last) if last else size - 1
    if last and end < start:
        return None
    if start >= size:
        return "unsatisfiable"
    return start, min(end, size - 1)


class Variant:
    def __init__(self):
        self.nolength = False
        self.chunked = False
        self.status = None
        self.half = False
        self.slow_ms = 0
        self.whole206 = False
        self.stall = None
        self.badsig = False
        self.nosig = False
        self.length = None
        self.endless = None
        self.trickle_ms = 0


def parse_download_path(rest):
    """"half/slow/20/NAME" -> (Variant, NAME); raises ValueError."""
    parts = rest.split("/")
    if not parts or not parts[-1]:
        raise ValueError("no file name")
    name = urllib.parse.unquote(parts[-1])
    if name in (".", "..") or "/" in name or "\\" in name or "\0" in name:
        raise ValueError("bad file name %r" % name)
    v = Variant()
    words = parts[:-1]
    i = 0
    while i < len(words):
        w = words[i]
        nxt = words[i + 1] if i + 1 < len(words) else None
        if w == "nolength":
            v.nolength = True
        elif w == "chunked":
            v.chunked = True
        elif w == "half":
            v.half = True
        elif w == "206":
            v.whole206 = True
        elif w == "badsig":
            v.badsig = True
        elif w == "nosig":
            v.nosig = True
        elif w == "status":
            if nxt is None or not nxt.isdigit() or not 200 <= int(nxt) <= 599:
                raise ValueError("status needs a code 200-599")
            v.status = int(nxt)
            i += 1
        elif w == "slow":
            if nxt is None or not nxt.isdigit():
                raise ValueError("slow needs milliseconds")
            v.slow_ms = int(nxt)
            i += 1
        elif w == "length":
            if nxt is None or not nxt.isdigit():
                raise ValueError("length needs a number of bytes")
            v.length = nxt
            i += 1
        elif w == "endless":
            v.endless = ENDLESS_MAX
            if nxt is not None and nxt.isdigit():
                v.endless = int(nxt)
                i += 1
        elif w == "trickle":
            if nxt is None or not nxt.isdigit() or int(nxt) == 0:
                raise ValueError("trickle needs milliseconds")
            v.trickle_ms = int(nxt)
            i += 1
        elif w == "stall":
            v.stall = 600
            if nxt is not None and nxt.isdigit():
                v.stall = int(nxt)
                i += 1
        else:
            raise ValueError("unknown variant %r" % w)
        i += 1
    return v, name


def spoil_signature(sig):
    """A signature of the same length that no longer matches."""
    if not sig:
        return bytes((i * 37 + 11) & 0xFF for i in range(256))
    out = bytearray(sig)
    for i in range(0, len(out), 7):
        out[i] ^= 0x5A
    return bytes(out)


class InterfaceHandler(demo_common.Handler):

    state = None  # set at start

    # -- dispatch ------------------------------------------------------------

    def split(self):
        url = urllib.parse.urlsplit(self.raw_target or self.path)
        return urllib.parse.unquote(url.path), url.query

    def do_GET(self):
        self.dispatch()

    def do_HEAD(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_DELETE(self):
        self.dispatch()

    def dispatch(self):
        path, query = self.split()
        if path.startswith("/_control/"):
            self.control(path, query)
            return
        entry = {
            "time": time.time(),
            "client": self.client_address[0],
            "method": self.command,
            "target": self.raw_target,
            "path": path,
            "query": split_query(query),
            "headers": dict(self.headers.items()),
            "kind": "other",
        }
        if path == CHECK_PATH:
            entry["kind"] = "check"
            entry["g"] = entry["query"].get("g")
            entry["v"] = entry["query"].get("v")
        elif path.startswith("/download/"):
            entry["kind"] = "download"
        self.state.record(entry)
        if self.command == "POST" or self.command == "DELETE":
            self.send_text(405, "method not allowed\n")
        elif entry["kind"] == "check":
            self.version_check(entry["v"])
        elif entry["kind"] == "download":
            self.download(self.path.split("?", 1)[0][len("/download/"):],
                          split_query(query))
        else:
            self.send_text(404, "not found\n")

    # -- control -------------------------------------------------------------

    def send_json(self, status, obj):
        body = (json.dumps(obj, ensure_ascii=False, indent=1) + "\n").encode()
        self.send_bytes(status, body, "application/json; charset=utf-8",
                        headers=[NO_STORE])

    def control(self, path, query):
        if path == "/_control/config" and self.command == "GET":
            try:
                self.send_json(200, self.state.config())
            except ConfigError as e:
                self.send_text(500, "bad config: %s\n" % e)
        elif path == "/_control/config" and self.command == "POST":
            body = self.read_body()
            try:
                obj = json.loads((body or b"").decode("utf-8"))
            except (ValueError, UnicodeDecodeError) as e:
                self.log_message("refused configuration: %s", e)
                self.send_text(400, "not JSON: %s\n" % e)
                return
            if not isinstance(obj, dict):
                self.send_text(400, "the configuration must be a JSON object\n")
                return
            self.state.set_overlay(obj, merge="merge=1" in query)
            self.log_message("configuration set: %s",
                             json.dumps(obj, ensure_ascii=False)[:300])
            try:
                self.send_json(200, self.state.config())
            except ConfigError as e:
                self.send_text(500, "bad config: %s\n" % e)
        elif path == "/_control/requests" and self.command == "GET":
            self.send_json(200, self.state.recorded())
        elif path == "/_control/requests" and self.command == "DELETE":
            self.state.clear()
            self.send_text(200, "cleared\n")
        elif path == "/_control/reset" and self.command == "POST":
            self.read_body()
            self.state.clear(overlay=True)
            self.send_text(200, "reset\n")
        else:
            self.send_text(404, "unknown control request\n")

    # -- version check -------------------------------------------------------

    def download_address(self, cfg):
        if cfg.get("download_url"):
            address = str(cfg["download_url"])
        else:
            base = str(cfg.get("download_base") or self.host_base()).rstrip("/")
            variant = str(cfg.get("download_variant") or "").strip("/")
            name = str(cfg.get("launcher_file") or DEFAULT_LAUNCHER)
            address = "%s/download/%s%s" % (
                base, variant + "/" if variant else "",
                urllib.parse.quote(name))
        return address + str(cfg.get("download_suffix") or "")

    def choose_reply(self, cfg, version):
        versions = cfg.get("versions") or {}
        if not isinstance(versions, dict):
            raise ConfigError("versions must be an object")
        if version is not None and version in versions:
            return reply_spec(versions[version])
        current = cfg.get("current_version")
        if current is not None:
            if version == str(current):
                return reply_spec("-1")
            return reply_spec(self.download_address(cfg))
        return reply_spec(cfg)

    def version_check(self, version):
        try:
            reply = self.choose_reply(self.state.config(), version)
        except ConfigError as e:
            self.log_message("bad config: %s", e)
            self.send_text(500, "bad config: %s\n" % e)
            return
        if reply.delay and demo_common.STOP.wait(reply.delay):
            self.close_connection = True
            return
        if reply.close:
            self.log_message("dropping the connection without a reply")
            self.close_connection = True
            return
        extra = [NO_STORE] + [(str(k), str(v)) for k, v in reply.headers.items()]
        if reply.status in (204, 304):
            self.send_response(reply.status)
            for h in extra:
                self.send_header(*h)
            self.end_headers()
            return
        if reply.length is None and not reply.trickle:
            self.send_bytes(reply.status, reply.body, "text/html; charset=utf-8",
                            headers=extra)
            return
        self.send_response(reply.status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        length = reply.length if reply.length is not None else str(len(reply.body))
        self.send_header("Content-Length", length)
        for h in extra:
            self.send_header(*h)
        if length != str(len(reply.body)):
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.send_pieces([reply.body], 1 if reply.trickle else 65536,
                             reply.trickle)

    def send_pieces(self, parts, piece, pause, chunked=False):
        """Writes the byte strings of `parts` (an iterable) in pieces of at most
        `piece` bytes, `pause` seconds apart; False when the server stops."""
        first = True
        for data in parts:
            for offset in range(0, len(data), piece):
                if not first and pause and demo_common.STOP.wait(pause):
                    self.close_connection = True
                    return False
                first = False
                part = data[offset:offset + piece]
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                else:
                    self.wfile.write(part)
        return True

    # -- downloads -----------------------------------------------------------

    def download(self, rest, query):
        try:
            v, name = parse_download_path(rest)
        except ValueError as e:
            self.log_message("bad download address: %s", e)
            self.send_text(404, "bad download address: %s\n" % e)
            return
        is_sig = name.endswith(".sig")
        if is_sig and v.nosig:
            self.send_text(404, "no signature\n")
            return
        data = None
        path = None
        if self.state.files_dir:
            path = os.path.join(self.state.files_dir, name)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                data = None
        if is_sig and v.badsig:
            data = spoil_signature(data)
        if data is None:
            if v.status is not None:
                data = ("status %d\n" % v.status).encode()
            else:
                self.send_text(404, "no such file: %s\n" % name)
                return

        status = v.status or 200
        headers = [NO_STORE, ("Content-Type", "application/octet-stream")]
        etag = None
        if path and os.path.isfile(path) and not (is_sig and v.badsig):
            st = os.stat(path)
            etag = '"%x-%x"' % (st.st_size, int(st.st_mtime_ns // 1000))
            headers.append(("ETag", etag))
            headers.append(("Last-Modified",
                            email.utils.formatdate(st.st_mtime, usegmt=True)))
        size = len(data)
        body = data
        framed = not (v.nolength or v.chunked)

        if v.whole206:
            status = 206
            if size:
                headers.append(("Content-Range",
                                "bytes 0-%d/%d" % (size - 1, size)))
        elif framed and status == 200:
            headers.append(("Accept-Ranges", "bytes"))
            rng = parse_range(self.headers.get("Range"), size)
            if_range = self.headers.get("If-Range")
            if rng and if_range and if_range not in (
                    etag, dict(headers).get("Last-Modified")):
                rng = None
            if rng == "unsatisfiable":
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if rng:
                start, end = rng
                status = 206
                body = data[start:end + 1]
                headers.append(("Content-Range",
                                "bytes %d-%d/%d" % (start, end, size)))

        if status in (204, 304):
            self.send_response(status)
            for h in headers:
                self.send_header(*h)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        chunked = v.chunked and self.request_version == "HTTP/1.1"
        if v.nolength or (v.chunked and not chunked):
            # No length: the body ends when the connection closes.
            self.protocol_version = "HTTP/1.0"
        self.send_response(status)
        for h in headers:
            self.send_header(*h)
        if v.length is not None:
            self.send_header("Content-Length", v.length)
        elif framed:
            self.send_header("Content-Length", str(len(body)))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif not framed or v.endless is not None or (
                v.length is not None and v.length != str(len(body))):
            # The body is not the announced one: it ends when the connection closes.
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command == "HEAD":
            return

        to_send = body
        if v.half:
            to_send = body[:len(body) // 2]
        elif v.stall is not None:
            to_send = body[:min(1024, len(body) // 2)]
        piece = 4096 if v.slow_ms else 65536
        pause = v.slow_ms / 1000
        if v.trickle_ms:
            piece, pause = 1, v.trickle_ms / 1000
        if query.get("chunk", "").isdigit() and int(query["chunk"]) > 0:
            piece = int(query["chunk"])
        parts = [to_send]
        if v.endless is not None:
            parts = self.endless_parts(to_send, v.endless)
        if not self.send_pieces(parts, piece, pause, chunked):
            return
        if v.endless is not None:
            self.log_message("endless body: sent the most it may, closing")
            self.close_connection = True
            return
        if v.half:
            self.log_message("sent %d of %d bytes, closing", len(to_send),
                             len(body))
            self.close_connection = True
        elif v.stall is not None:
            self.log_message("sent %d of %d bytes, going silent for %d s",
                             len(to_send), len(body), v.stall)
            demo_common.STOP.wait(v.stall)
            self.close_connection = True
        elif chunked:
            self.wfile.write(b"0\r\n\r\n")
        if not framed and not chunked:
            self.close_connection = True


    def endless_parts(self, data, most):
        """`data`, then its bytes over and over, `most` bytes beyond it at most."""
        yield data
        filler = data or bytes(range(256))
        filler = filler * max(1, 65536 // len(filler))
        while most > 0:
            yield filler[:most]
            most -= len(filler[:most])


def main(argv=None):
    def extra(parser):
        parser.add_argument("--config", help="JSON configuration file, read "
                            "again for every version check")
        parser.add_argument("--files", help="folder whose files are served "
                            "under /download/")

    args = demo_common.parse_args("Demo interface server of Qelmar "
                                  "(version check and downloads).", 8481,
                                  extra, argv)
    if args.files and not os.path.isdir(args.files):
        sys.stderr.write("--files %s: not a folder\n" % args.files)
        sys.exit(2)
    InterfaceHandler.state = State(args.config, args.files)
    demo_common.serve(InterfaceHandler, args)


if __name__ == "__main__":
    main()
