"""Starts one of the demo servers on a free loopback port (--port 0) and waits for the one
line it prints once it listens: "listening on http://HOST:PORT"."""

import os
import re
import select
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def start_server(script, args=(), stderr=None, new_session=False, timeout=15):
    """Runs tools/demo_site/`script` with `args`; returns (process, "http://HOST:PORT").
    The server's log goes to `stderr` (a file or None). Raises RuntimeError, with the
    server ended, when it does not name its address within `timeout` seconds."""
    proc = subprocess.Popen([PYTHON, "-u", os.path.join(HERE, script), "--port", "0"]
                            + list(args), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=stderr, start_new_session=new_session)
    line = b""
    fd = proc.stdout.fileno()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not line.endswith(b"\n"):
        if select.select([fd], [], [], 0.2)[0]:
            byte = os.read(fd, 1)
            if not byte:
                break
            line += byte
    m = re.fullmatch(rb"listening on (http://[\d.]+:\d+)\n", line)
    if not m:
        proc.kill()
        proc.wait()
        raise RuntimeError("%s did not start: %r" % (script, line))
    return proc, m.group(1).decode()
