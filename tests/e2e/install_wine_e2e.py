#!/usr/bin/python3
"""Install and uninstall of the Windows edition under Wine, end to end.

A fresh Wine prefix and home under a temporary folder, a private Xvfb display; the
launcher installs itself on a first start, then the uninstall question is cancelled and,
the second time, answered with OK; the second stage runs as the temporary uninstaller
started by the first. What lands on disk is compared with what must be there.

Usage: install_wine_e2e.py --bin <windows build>/bin
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import install_e2e as common  # noqa: E402  (shared helpers of the Linux end-to-end test)
from install_e2e import read, tree, wait_for, write  # noqa: E402

BIN = ""
WAIT = common.WAIT


class Prefix:
    """A Wine prefix of its own, with the launcher's folders in it."""

    def __init__(self, root, display):
        self.home = os.path.join(root, "home")
        self.prefix = os.path.join(root, "prefix")
        # With a desktop folder in the home, Wine's desktop is that folder. Wine's shell puts
        # deleted items into the freedesktop trash under ~/.local/share, which a desktop
        # home has (Wine makes the Trash folder, not its parents).
        os.makedirs(os.path.join(self.home, "Desktop"))
        os.makedirs(os.path.join(self.home, ".local", "share"))
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe=",
            "DISPLAY": display,
            "LANG": "C.UTF-8",
        }
        port = common.closed_port()
        self.env["QELMAR_SITE_URL"] = self.env["QELMAR_API_URL"] = "http://127.0.0.1:%d" % port
        self.root = root
        self.procs = []
        subprocess.run(["wineboot", "-i"], env=self.env, capture_output=True, timeout=300)
        self.wait_idle()
        user = [u for u in os.listdir(os.path.join(self.prefix, "drive_c", "users"))
                if u != "Public"][0]
        self.user = os.path.join(self.prefix, "drive_c", "users", user)
        self.roaming = os.path.join(self.user, "AppData", "Roaming")
        self.desktop = os.path.join(self.home, "Desktop")
        self.programs = os.path.join(self.roaming, "Microsoft", "Windows", "Start Menu",
                                     "Programs")
        self.group = os.path.join(self.programs, "Brisel", "Qelmar")
        self.data = os.path.join(self.roaming, "plenk", "somu")
        self.res = os.path.join(self.data, "res")
        self.installed = os.path.join(self.data, "qelmar.exe")
        self.installed_win = "C:\\users\\%s\\AppData\\Roaming\\plenk\\somu\\qelmar.exe" % user
        self.uninstaller = os.path.join(self.roaming, "cache", "zrsomutmpu.exe")

    def start(self, args):
        """Starts a Windows program; its output goes to files (a pipe would stay open as
        long as anything it starts runs)."""
        log = os.path.join(self.root, "log-%d" % len(self.procs))
        with open(log + ".out", "wb") as out, open(log + ".err", "wb") as err:
            proc = subprocess.Popen(["wine"] + args, env=self.env, start_new_session=True,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        self.procs.append(proc)
        return proc

    def wait_idle(self):
        """Waits until every Windows process of the prefix has ended (and with them the
        prefix's wineserver)."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=WAIT)

    def clean_up(self):
        common.kill_groups(self.procs)
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)

    def snapshot(self):
        # Wine's own bookkeeping (registry files, its menu and icon mirrors) is not the
        # launcher's.
        skip = (".cache", ".config", "windows", "Temp", "system.reg", "user.reg",
                "userdef.reg", ".update-timestamp")
        return {"home/" + p for p in tree(self.home, skip + (".local",))} | \
            {"roaming/" + p for p in tree(self.roaming, skip)}


class WineInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="qelmar-wine-e2e-")
        cls.xvfb, display = common.start_xvfb()
        cls.p = Prefix(cls.root, display)

    @classmethod
    def tearDownClass(cls):
        cls.p.clean_up()
        cls.xvfb.terminate()
        cls.xvfb.wait(timeout=WAIT)
        shutil.rmtree(cls.root, True)

    def answer(self, keys):
        common.DISPLAY = self.p.env["DISPLAY"]
        common.answer_question(keys)

    def test_1_first_start_installs_everything(self):
        p = self.p
        games = os.path.join(p.prefix, "drive_c", "games 下载")
        os.makedirs(games)
        shutil.copy2(os.path.join(BIN, "qelmar.exe"), games)
        proc = p.start(["C:\\games 下载\\qelmar.exe"])
        size = os.path.getsize(os.path.join(games, "qelmar.exe"))
        wait_for("the installed copy", lambda: os.path.isfile(p.installed)
                 and os.path.getsize(p.installed) == size)
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=WAIT)
        p.wait_idle()

        self.assertEqual(read(p.installed, "rb"), read(os.path.join(games, "qelmar.exe"), "rb"))
        self.assertIn("start=1001\r\n", read(os.path.join(p.res, "systemset.ini")))
        self.assertEqual(len(read(os.path.join(p.res, "uninstall.ico"), "rb")), 1150)
        self.assertIn("Brisel《Qelmar》.lnk", os.listdir(p.desktop))
        self.assertEqual(sorted(os.listdir(p.group)), ["Qelmar.lnk", "卸载-Qelmar.lnk"])
        # The player's own files around the launcher's, for the uninstall below.
        write(os.path.join(p.data, "notes.txt"), "mine")
        write(os.path.join(p.desktop, "other.lnk"), "mine")
        write(os.path.join(p.programs, "other.lnk"), "mine")

    def test_2_cancel_changes_nothing(self):
        p = self.p
        before = p.snapshot()
        proc = p.start([p.installed_win, "-u"])
        self.answer(["Escape"])
        proc.wait(timeout=WAIT)
        p.wait_idle()
        self.assertEqual(p.snapshot(), before)
        self.assertFalse(os.path.exists(p.uninstaller))

    def test_3_uninstall_removes_the_launcher_and_nothing_else(self):
        p = self.p
        launcher_bytes = read(p.installed, "rb")
        before = p.snapshot()
        proc = p.start([p.installed_win, "-u"])
        self.answer(["Return"])
        proc.wait(timeout=WAIT)
        wait_for("the launcher removed", lambda: not os.path.exists(p.installed)
                 and not os.path.exists(p.res) and not os.path.exists(p.group))
        p.wait_idle()

        rel = lambda path: "roaming/" + os.path.relpath(path, p.roaming)
        removed = {rel(p.installed), rel(p.res) + "/", rel(p.group) + "/",
                   rel(os.path.dirname(p.group)) + "/", rel(os.path.join(p.group, "Qelmar.lnk")),
                   rel(os.path.join(p.group, "卸载-Qelmar.lnk")), "home/Desktop/Brisel《Qelmar》.lnk"}
        expected = {x for x in before if x not in removed and not x.startswith(rel(p.res) + "/")}
        expected |= {rel(os.path.dirname(p.uninstaller)) + "/", rel(p.uninstaller)}
        self.assertEqual(p.snapshot(), expected)
        self.assertEqual(read(p.uninstaller, "rb"), launcher_bytes)
        # The shell's delete with undo moves items to the freedesktop trash of the home.
        trashed = tree(os.path.join(p.home, ".local", "share", "Trash", "files"))
        for name in ("Brisel《Qelmar》.lnk", "Qelmar.lnk", "卸载-Qelmar.lnk", "res/", "Qelmar/",
                     "Brisel/"):
            self.assertIn(name, trashed)

    def test_4_a_newer_installed_launcher_runs_instead(self):
        """A launcher started from elsewhere (a download) whose installed copy is newer
        starts that copy with the rest of its command line as it is, and ends."""
        p = self.p
        os.makedirs(p.data, exist_ok=True)
        shutil.copy2(os.path.join(BIN, "fixture_install_helper_v2_0_0_0.exe"), p.installed)
        record = os.path.join(p.prefix, "drive_c", "record.txt")
        p.env["QELMAR_TEST_RECORD"] = "C:\\record.txt"
        try:
            proc = p.start(["C:\\games 下载\\qelmar.exe", "1", "two  words", "x"])
            self.assertEqual(proc.wait(timeout=WAIT), 0)
            wait_for("the installed launcher's record", lambda: os.path.exists(record))
            p.wait_idle()
        finally:
            del p.env["QELMAR_TEST_RECORD"]
        self.assertEqual(read(record).splitlines(),
                         [p.installed_win, "1", "two  words", "x"])
        # It made no installation of its own.
        self.assertFalse(os.path.exists(p.res))
        self.assertFalse(os.path.exists(p.group))


def main():
    global BIN
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
