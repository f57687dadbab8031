#!/usr/bin/python3
"""Runs a Windows test program under Wine on a private X server with a window manager.

The Wine prefix sits beside the caller's (WINEPREFIX + "-windows"); the skin's font "arial"
is mapped to a font with Latin and CJK glyphs there, so that GDI+ text (captions, messages)
can be drawn and measured. Exits with the program's exit code.

Usage: run_with_x.py <program.exe> [arguments...]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "gui"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402
from winetest import map_fonts  # noqa: E402

def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with XSession(window_manager=True) as x:
        env = dict(x.env)
        # A prefix of the window tests' own beside the caller's: Wine ties a prefix's
        # desktop to the display its first program opened (none, for the unit tests), so the
        # windows get a prefix whose programs all run on this X server, and its server ends
        # with the run.
        base = env.get("WINEPREFIX") or os.path.join(env["HOME"], ".wine")
        env["WINEPREFIX"] = base.rstrip("/") + "-windows"
        try:
            subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            map_fonts(env)
            proc = subprocess.run(["wine"] + sys.argv[1:], env=env, stdin=subprocess.DEVNULL,
                                  timeout=540)
        finally:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        return proc.returncode


if __name__ == "__main__":
    sys.exit(main())
