"""Starts a private Xvfb server and learns its display number from the server itself
(-displayfd), so parallel test runs never race for a display."""

import os
import subprocess


def start_xvfb(width=1280, height=800, stderr=subprocess.DEVNULL, new_session=False):
    """Returns (process, ":N"). Raises RuntimeError when the server ends before naming
    its display."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=stderr,
        start_new_session=new_session)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                proc.kill()
                proc.wait()
                raise RuntimeError("Xvfb ended before naming its display")
            number += chunk
    return proc, ":" + number.decode().strip()
