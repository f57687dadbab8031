#!/usr/bin/python3
"""Runs a test program on a private Xvfb screen and exits with its exit code.

Usage: run_with_xvfb.py <program> [arguments...]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import xvfb  # noqa: E402  (tests/xvfb.py)


def main():
    server, display = xvfb.start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.run(sys.argv[1:], env=env, stdin=subprocess.DEVNULL,
                              timeout=300).returncode
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
