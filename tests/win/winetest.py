"""Helpers of the Windows edition's tests under Wine: a Wine prefix of a test's own, with the
skin's font mapped, and waiting for what a Wine program does on its own time."""

import os
import subprocess
import time

WAIT = 60  # seconds: the most a step may take before a test gives up on it

# Arial has no CJK glyphs and Wine links none to it for bold text: one font for both.
FONT_REPLACEMENTS = {"Arial": "WenQuanYi Micro Hei"}

# Without Mono, Gecko and Wine's menu builder; the system browser control stays registered
# (Wine registers it in every prefix) unless `ieframe=` is added.
DLL_OVERRIDES = "mscoree,winemenubuilder.exe="


def map_fonts(env):
    """Maps the skin's font in the prefix of `env` (GDI+ then draws Latin and CJK text)."""
    for face, replacement in FONT_REPLACEMENTS.items():
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Fonts\\Replacements",
                        "/v", face, "/d", replacement, "/f"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120,
                       check=True)


def boot_prefix(env, root, dll_overrides=DLL_OVERRIDES):
    """Gives `env` a home and a Wine prefix of their own under `root` and its DLL overrides
    (whatever the caller's environment names), boots the prefix and maps the fonts.
    Returns `env`."""
    env["HOME"] = os.path.join(root, "home")
    env["WINEPREFIX"] = os.path.join(root, "prefix")
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = dll_overrides
    os.makedirs(env["HOME"], exist_ok=True)
    subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                   capture_output=True, timeout=300)
    map_fonts(env)
    return env


def wait_for(what, condition, timeout=WAIT, interval=0.1):
    """Polls until `condition()` gives something true, and gives it; fails with `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(interval)
