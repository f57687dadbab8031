"""Pieces shared by the demo web site and the demo interface server.

Both servers are small stdlib HTTP servers bound to loopback. On start each
prints exactly one line "listening on http://HOST:PORT" to stdout (flushed),
so that scripts and tests can wait for it; every request is logged to stderr.
"""

import argparse
import datetime
import http.server
import signal
import sys
import threading

# Set when the server shuts down, so that handlers that sleep on purpose
# (slow and stalled downloads, delayed replies) wake up at once.
STOP = threading.Event()


def parse_args(description, default_port, add_extra=None, argv=None):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--host", default="127.0.0.1",
                        help="address to bind (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=default_port,
                        help="port to bind; 0 picks a free port "
                             "(default %d)" % default_port)
    if add_extra:
        add_extra(parser)
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("--port must be between 0 and 65535")
    return args


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


class Handler(http.server.BaseHTTPRequestHandler):
    """Base handler: HTTP/1.1, timestamped log lines, lenient request lines."""

    protocol_version = "HTTP/1.1"
    # Headers and body leave in separate writes; with Nagle's algorithm the body of a reply
    # on a kept-alive connection waited for the client's delayed ACK (about 40 ms a reply).
    disable_nagle_algorithm = True
    server_version = "QelmarDemo/1.0"
    # Keep-alive connections that go idle are dropped after this many seconds.
    timeout = 120

    raw_target = ""

    def version_string(self):
        return self.server_version

    def parse_request(self):
        # Some clients put a version text with blanks into the query without
        # escaping it ("v=None VerSion Supprot"). Accept such a request line:
        # keep the target as sent in raw_target and hand the standard parser
        # a line with the blanks escaped.
        line = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
        words = line.split(" ")
        if len(words) > 3 and words[-1].startswith("HTTP/"):
            target = " ".join(words[1:-1])
            self.raw_target = target
            fixed = "%s %s %s\r\n" % (words[0], target.replace(" ", "%20"),
                                      words[-1])
            self.raw_requestline = fixed.encode("iso-8859-1")
        elif len(words) >= 2:
            self.raw_target = words[1]
        return super().parse_request()

    def log_message(self, fmt, *args):
        stamp = datetime.datetime.now().strftime("%H:%M:%S.%f")[:-3]
        sys.stderr.write("%s %s %s\n" % (stamp, self.address_string(),
                                         fmt % args))
        sys.stderr.flush()

    def host_base(self):
        """Scheme and host the client used to reach us (for absolute links)."""
        host = self.headers.get("Host")
        if not host:
            addr, port = self.server.server_address[:2]
            host = "%s:%d" % (addr, port)
        return "http://" + host

    def read_body(self, limit=1 << 20):
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        try:
            n = int(length)
        except ValueError:
            return None
        if n < 0 or n > limit:
            return None
        return self.rfile.read(n)

    def send_bytes(self, status, body, ctype="text/plain; charset=utf-8",
                   headers=None, head_only=False):
        self.send_response(status)
        if ctype:
            self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or []):
            self.send_header(name, value)
        self.end_headers()
        if not head_only and self.command != "HEAD":
            self.wfile.write(body)

    def send_text(self, status, text, headers=None):
        self.send_bytes(status, text.encode("utf-8"), headers=headers)

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (BrokenPipeError, ConnectionResetError):
            self.log_message("client closed the connection")
            self.close_connection = True


def serve(handler_class, args, setup=None):
    """Bind, print the listening line, serve until SIGTERM or Ctrl+C."""
    try:
        server = Server((args.host, args.port), handler_class)
    except OSError as e:
        sys.stderr.write("cannot listen on %s:%d: %s\n"
                         % (args.host, args.port, e))
        sys.exit(2)
    if setup:
        setup(server)

    def on_term(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, on_term)
    host, port = server.server_address[:2]
    sys.stdout.write("listening on http://%s:%d\n" % (host, port))
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.2)
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        STOP.set()
        server.server_close()
