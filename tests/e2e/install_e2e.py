#!/usr/bin/python3
"""Install and uninstall of the Linux edition, end to end.

Real launcher processes run in a private home (HOME and the XDG folders under a fresh
temporary folder) on a private Xvfb display; the uninstall question is answered with
xdotool; desktop entries are started with `gio launch`, as a desktop starts them. What
lands on disk is compared with what the launcher must leave there, file by file.

Usage: install_e2e.py --bin <build>/bin
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import xvfb  # noqa: E402  (tests/xvfb.py)

BIN = ""
DISPLAY = ""
WAIT = 60  # seconds: the most any step may take before the test gives up on it

GAME = "Qelmar"
LAUNCHER_TITLE = "Qelmar极速登录器"
DESKTOP_ENTRY = "Brisel《Qelmar》.desktop"
GAME_ENTRY = "Qelmar.desktop"
UNINSTALL_ENTRY = "卸载-Qelmar.desktop"


def wait_for(what, condition, timeout=WAIT):
    """Polls `condition` until it holds; fails the test after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def closed_port():
    """A loopback port nobody listens on: the launcher's servers are unreachable."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def kill_groups(procs):
    """Kills each started program with everything in its process group."""
    for proc in procs:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def start_xvfb():
    return xvfb.start_xvfb(1280, 800)


def tree(root, skip=()):
    """Every path under root, relative; folders end in '/'. Names in `skip` are left out
    with everything under them."""
    paths = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in skip]
        rel = os.path.relpath(folder, root)
        for d in dirs:
            paths.add(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            if f not in skip:
                paths.add(os.path.normpath(os.path.join(rel, f)))
    return paths


def exe_of(pid):
    try:
        target = os.readlink("/proc/%d/exe" % pid)
    except OSError:
        return None
    return target[:-len(" (deleted)")] if target.endswith(" (deleted)") else target


def pids_running(path):
    return [int(p) for p in os.listdir("/proc") if p.isdigit() and exe_of(int(p)) == path]


def quote_exec(arg):
    """The launcher's quoting of its program in Exec, as the Desktop Entry rules have it."""
    quoted = '"'
    for c in arg:
        if c in '"`$\\':
            quoted += "\\"
        quoted += c + ("%" if c == "%" else "")
    quoted += '"'
    return quoted.replace("\\", "\\\\")


def entry_text(name, target, argument, icon=None):
    text = ("[Desktop Entry]\nVersion=1.0\nType=Application\nName=%s\nExec=%s %s\n"
            % (name, quote_exec(target), argument))
    if icon:
        text += "Icon=%s\n" % icon
    return text + "Terminal=false\n"


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"newline": ""})) as f:
        return f.read()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class Home:
    """A private home with the launcher's folders, and the launcher processes run in it."""

    def __init__(self, root):
        # Blanks and CJK in every path the launcher builds.
        self.home = os.path.join(root, "玩家 home")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.desktop = os.path.join(self.home, "Desktop")
        self.menu = os.path.join(self.data_home, "applications")
        self.group = os.path.join(self.menu, "Brisel", GAME)
        self.data = os.path.join(self.data_home, "plenk", "somu")
        self.res = os.path.join(self.data, "res")
        self.installed = os.path.join(self.data, "qelmar")
        self.uninstaller = os.path.join(self.data_home, "cache", "zrsomutmpu.exe")
        self.trash = os.path.join(self.data_home, "Trash")
        os.makedirs(self.desktop)
        port = closed_port()
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "DISPLAY": DISPLAY,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
            "QELMAR_SITE_URL": "http://127.0.0.1:%d" % port,
            "QELMAR_API_URL": "http://127.0.0.1:%d" % port,
        }
        self.root = root
        self.procs = []  # each leads a process group of its own, ended at clean-up

    def start(self, argv):
        """Starts a program in a process group of its own; its output goes to files (a
        pipe would stay open as long as anything it starts runs)."""
        log = os.path.join(self.root, "log-%d" % len(self.procs))
        with open(log + ".out", "wb") as out, open(log + ".err", "wb") as err:
            proc = subprocess.Popen(argv, env=self.env, start_new_session=True,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        proc.log = log
        self.procs.append(proc)
        return proc

    def run(self, argv):
        """Runs a program that ends by itself; returns its stderr."""
        proc = self.start(argv)
        proc.wait(timeout=WAIT)
        return read(proc.log + ".err", "rb").decode(errors="replace")

    def clean_up(self):
        kill_groups(self.procs)
        # What those started in turn (a desktop start, the second uninstall stage) may
        # have left running from this home.
        for pid in [int(p) for p in os.listdir("/proc") if p.isdigit()]:
            exe = exe_of(pid)
            if exe and exe.startswith(self.root + "/"):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def snapshot(self):
        # GTK and GLib keep caches of their own; they are not the launcher's files.
        return tree(self.home, skip=(".cache",))

    def put_launcher_elsewhere(self, program, folder="下载 目录"):
        path = os.path.join(self.home, folder, "qelmar")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy2(os.path.join(BIN, program), path)
        return path

    def first_start(self, launcher):
        """Starts the launcher as a player does the first time and waits until it has
        installed itself (the installed copy is its last step), then ends it if it still
        runs (with its windows it runs until the player quits)."""
        proc = self.start([launcher])
        size = os.path.getsize(launcher)
        wait_for("the installed copy", lambda: os.path.isfile(self.installed)
                 and os.path.getsize(self.installed) == size)
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=WAIT)


def find_window(title):
    """The id of a window of the display with exactly this title, or None."""
    env = dict(os.environ, DISPLAY=DISPLAY, LANG="C.UTF-8")
    ids = subprocess.run(["xdotool", "search", "--name", "."], env=env,
                         capture_output=True, text=True).stdout.split()
    for wid in ids:
        name = subprocess.run(["xdotool", "getwindowname", wid], env=env,
                              capture_output=True, text=True).stdout.rstrip("\n")
        if name == title:
            return wid
    return None


def answer_question(keys):
    """Waits for the uninstall question and answers it with `keys` (xdotool key names)."""
    env = dict(os.environ, DISPLAY=DISPLAY, LANG="C.UTF-8")
    wid = wait_for("the question 卸载", lambda: find_window("卸载"))
    # The window is named before it is mapped; focusing it before that fails with BadMatch.
    wait_for("the question 卸载 focused", lambda: subprocess.run(
        ["xdotool", "windowfocus", "--sync", wid], env=env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0)
    for key in keys:
        if find_window("卸载") != wid:
            break
        subprocess.run(["xdotool", "key", key], env=env, check=True)
        time.sleep(0.3)
    return wid


# OK: Return. The plain GTK question that stands in until the skinned box is drawn has its
# focus on Cancel, and takes OK by its mnemonic Alt+O, which the skinned box ignores.
ANSWER_OK = ["alt+o", "Return"]
ANSWER_CANCEL = ["Escape"]


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qelmar-e2e-")
        self.h = Home(self.root)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(self.h.clean_up)

    def check_entries(self, target):
        h = self.h
        icon = os.path.join(os.path.dirname(target), "res", "uninstall.ico")
        expected = {
            os.path.join(h.desktop, DESKTOP_ENTRY): entry_text("Brisel《Qelmar》", target, "1"),
            os.path.join(h.group, GAME_ENTRY): entry_text(GAME, target, "1"),
            os.path.join(h.group, UNINSTALL_ENTRY): entry_text("卸载-Qelmar", target, "-u", icon),
        }
        for path, text in expected.items():
            self.assertEqual(read(path), text, path)
            self.assertEqual(os.stat(path).st_mode & 0o7777, 0o755, path)
            check = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_first_start_installs_everything(self):
        h = self.h
        launcher = h.put_launcher_elsewhere("qelmar")
        h.first_start(launcher)

        self.assertEqual(read(h.installed, "rb"), read(launcher, "rb"))
        self.assertTrue(os.access(h.installed, os.X_OK))
        self.assertIn("start=1001\r\n", read(os.path.join(h.res, "systemset.ini")))
        self.assertEqual(len(read(os.path.join(h.res, "uninstall.ico"), "rb")), 1150)
        self.check_entries(h.installed)
        data = tree(os.path.join(h.data_home, "plenk"))
        data.discard("somu/res/update.log")  # the self-update's log, once it has run
        self.assertEqual(data, {"somu/", "somu/qelmar", "somu/res/", "somu/res/systemset.ini",
                                "somu/res/uninstall.ico"})
        self.assertEqual(tree(h.menu), {"Brisel/", "Brisel/Qelmar/", "Brisel/Qelmar/" + GAME_ENTRY,
                                        "Brisel/Qelmar/" + UNINSTALL_ENTRY})
        self.assertEqual(tree(h.desktop), {DESKTOP_ENTRY})

    def test_later_starts_repair_shortcuts_and_keep_the_players_file(self):
        h = self.h
        h.first_start(h.put_launcher_elsewhere("qelmar"))
        installed = os.stat(h.installed)
        uninstall_entry = os.path.join(h.group, UNINSTALL_ENTRY)
        os.remove(os.path.join(h.desktop, DESKTOP_ENTRY))
        write(uninstall_entry, "[Desktop Entry]\nstale\n")
        before = os.stat(uninstall_entry).st_ino

        # The player starts the game from the menu: the installed launcher, with "1".
        gio = h.start(["gio", "launch", os.path.join(h.group, GAME_ENTRY)])
        wait_for("the desktop entry back", lambda: os.path.exists(os.path.join(h.desktop,
                                                                               DESKTOP_ENTRY)))
        wait_for("the uninstall entry rewritten",
                 lambda: os.stat(uninstall_entry).st_ino != before)
        gio.wait(timeout=WAIT)
        self.check_entries(h.installed)
        # The installed launcher started itself: it is not copied again.
        self.assertEqual(os.stat(h.installed).st_ino, installed.st_ino)

        # A file of the desktop entry's name is the player's and stays as it is.
        mine = "[Desktop Entry]\nType=Link\nName=mine\nURL=http://example.com/\n"
        write(os.path.join(h.desktop, DESKTOP_ENTRY), mine)
        h.run([os.path.join(BIN, "install_probe")])
        self.assertEqual(read(os.path.join(h.desktop, DESKTOP_ENTRY)), mine)

    def test_entries_are_trusted_where_a_desktop_session_runs(self):
        """With a session bus, the desktop's metadata store marks the entries trusted
        (GNOME starts desktop launchers only then)."""
        h = self.h
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               env=h.env, stdout=subprocess.PIPE, text=True)
        try:
            h.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            h.run([os.path.join(BIN, "install_probe")])
            for entry in (os.path.join(h.desktop, DESKTOP_ENTRY),
                          os.path.join(h.group, UNINSTALL_ENTRY)):
                info = subprocess.run(["gio", "info", "-a", "metadata::trusted", entry],
                                      env=h.env, capture_output=True, text=True).stdout
                self.assertIn("metadata::trusted: true", info, entry)
        finally:
            bus.terminate()
            bus.wait(timeout=WAIT)
            bus.stdout.close()

    def test_newer_launcher_replaces_the_installed_one_older_leaves_it(self):
        h = self.h
        elsewhere = {}
        for program in ("install_probe", "install_probe_v2_0_0_0", "install_probe_v1_0_0_10"):
            elsewhere[program] = h.put_launcher_elsewhere(program, folder=program)
        steps = [
            # (started from elsewhere, the installed launcher afterwards)
            ("install_probe", "install_probe"),                     # none yet: copied
            ("install_probe_v2_0_0_0", "install_probe_v2_0_0_0"),   # 2.0.0.0 > 1.0.0.0
            ("install_probe_v1_0_0_10", "install_probe_v2_0_0_0"),  # 1.0.0.10 < 2.0.0.0
            ("install_probe", "install_probe_v2_0_0_0"),            # 1.0.0.0 < 2.0.0.0
        ]
        for started, installed in steps:
            h.run([elsewhere[started]])
            self.assertEqual(read(h.installed, "rb"), read(elsewhere[installed], "rb"), started)
            self.assertTrue(os.access(h.installed, os.X_OK), started)
            self.assertEqual(sorted(os.listdir(h.data)), ["qelmar", "res"], started)
            self.check_entries(h.installed)
        # The installed launcher itself copies nothing.
        inode = os.stat(h.installed).st_ino
        h.run([h.installed])
        self.assertEqual(os.stat(h.installed).st_ino, inode)


class StartFromElsewhereTest(unittest.TestCase):
    """A launcher started from outside the data folder (a package's copy, a download):
    a newer installed launcher runs in its place, with the same arguments."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qelmar-e2e-")
        self.h = Home(self.root)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(self.h.clean_up)
        self.record = os.path.join(self.root, "record.txt")
        self.h.env["QELMAR_TEST_RECORD"] = self.record
        self.launcher = self.h.put_launcher_elsewhere("qelmar")

    def install(self, program, mode=0o755):
        """Puts a stand-in launcher (it records its arguments when started) where the
        installed launcher lives."""
        os.makedirs(self.h.data, exist_ok=True)
        shutil.copy2(os.path.join(BIN, program), self.h.installed)
        os.chmod(self.h.installed, mode)
        return read(self.h.installed, "rb")

    def test_a_newer_installed_launcher_runs_instead(self):
        h = self.h
        self.install("fixture_install_helper_v2_0_0_0")
        before = h.snapshot()
        for args in (["1"], [], ["1", "two  words", "游戏", "", "$HOME"]):
            if os.path.exists(self.record):
                os.remove(self.record)
            proc = h.start([self.launcher] + args)
            # The launcher from elsewhere steps aside at once, showing nothing.
            self.assertEqual(proc.wait(timeout=WAIT), 0, args)
            wait_for("the installed launcher's record", lambda: os.path.exists(self.record))
            self.assertEqual(read(self.record), "\n".join([h.installed] + args) + "\n")
            self.assertIsNone(find_window(LAUNCHER_TITLE))
            self.assertEqual(read(proc.log + ".err", "rb"), b"")
        # It installed nothing either: no shortcuts, no first-run files.
        self.assertEqual(h.snapshot(), before)

    def check_launcher_carries_on(self, proc):
        """The launcher goes on as ever: it shows its login window and installs itself."""
        h = self.h
        wait_for("the login window", lambda: find_window(LAUNCHER_TITLE))
        wait_for("the game entry", lambda: os.path.exists(os.path.join(h.group, GAME_ENTRY)))
        self.assertIsNone(proc.poll())
        self.assertFalse(os.path.exists(self.record))

    def test_an_older_or_equal_installed_launcher_leaves_the_start_alone(self):
        h = self.h
        for program, replaced in (("fixture_install_helper_v0_9_0_0", True),
                                  ("fixture_install_helper", False)):  # 1.0.0.0 as well
            with self.subTest(program):
                installed = self.install(program)
                proc = h.start([self.launcher, "1"])
                self.check_launcher_carries_on(proc)
                if replaced:
                    wait_for("the installed launcher replaced",
                             lambda: read(h.installed, "rb") == read(self.launcher, "rb"))
                else:
                    self.assertEqual(read(h.installed, "rb"), installed)
                kill_groups([proc])
                h.procs.remove(proc)

    def test_a_newer_launcher_that_cannot_start_leaves_the_start_alone(self):
        h = self.h
        installed = self.install("fixture_install_helper_v2_0_0_0", mode=0o644)
        proc = h.start([self.launcher, "1"])
        self.check_launcher_carries_on(proc)
        self.assertIn("could not start the newer installed launcher " + h.installed,
                      read(proc.log + ".err", "rb").decode())
        # Newer stays installed: the launcher does not replace it with its older self.
        self.assertEqual(read(h.installed, "rb"), installed)


# What a desktop's menu shows of the launcher, as GLib reads the menu folders: the id,
# name and command of each entry that is shown.
MENU_PROBE = """
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
for app in Gio.AppInfo.get_all():
    if app.should_show() and "qelmar" in app.get_id().lower():
        print("%s|%s|%s" % (app.get_id(), app.get_name(), app.get_commandline()))
"""


class SystemMenuEntryTest(unittest.TestCase):
    """The launcher installed for the whole system (the Debian package) has a menu entry
    of its own; once the player's installation is there, the menu shows its entries only,
    and after the uninstall the system's entry again."""

    def menu(self):
        out = subprocess.run(["/usr/bin/python3", "-c", MENU_PROBE], env=self.h.env,
                             capture_output=True, text=True, check=True).stdout
        return sorted(out.splitlines())

    def test_one_game_entry_in_the_menu(self):
        root = tempfile.mkdtemp(prefix="qelmar-e2e-")
        self.addCleanup(shutil.rmtree, root, True)
        h = self.h = Home(root)
        self.addCleanup(h.clean_up)
        system = os.path.join(root, "usr")
        launcher = os.path.join(system, "games", "qelmar")
        os.makedirs(os.path.dirname(launcher))
        shutil.copy2(os.path.join(BIN, "qelmar"), launcher)
        entry = os.path.join(system, "share", "applications", "qelmar.desktop")
        write(entry, "[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nIcon=qelmar\n"
                     "Terminal=false\nCategories=Game;\n" % (LAUNCHER_TITLE, launcher))
        h.env["XDG_DATA_DIRS"] = os.path.join(system, "share") + ":/usr/share"
        system_entry = "qelmar.desktop|%s|%s" % (LAUNCHER_TITLE, launcher)
        self.assertEqual(self.menu(), [system_entry])

        # The player starts the game from the menu the first time.
        gio = h.start(["gio", "launch", entry])
        wait_for("the installed launcher", lambda: os.path.isfile(h.installed)
                 and os.path.getsize(h.installed) == os.path.getsize(launcher))
        wait_for("the game entry", lambda: os.path.exists(os.path.join(h.group, GAME_ENTRY)))
        gio.wait(timeout=WAIT)
        installed = '"%s"' % h.installed
        self.assertEqual(self.menu(), sorted([
            "Brisel-Qelmar-Qelmar.desktop|%s|%s 1" % (GAME, installed),
            "Brisel-Qelmar-卸载-Qelmar.desktop|卸载-Qelmar|%s -u" % installed]))

        # The uninstall gives the system's entry back.
        proc = h.start([h.installed, "-u"])
        answer_question(ANSWER_OK)
        proc.wait(timeout=WAIT)
        wait_for("the launcher removed", lambda: not os.path.exists(h.installed)
                 and not os.path.exists(h.group))
        self.assertEqual(self.menu(), [system_entry])
        self.assertEqual(tree(h.menu), set())


class UninstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qelmar-e2e-")
        self.h = Home(self.root)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(self.h.clean_up)
        h = self.h
        h.first_start(h.put_launcher_elsewhere("qelmar"))
        # The player's own files around the launcher's.
        write(os.path.join(h.data, "notes.txt"), "mine")
        write(os.path.join(h.data_home, "plenk", "other.txt"), "mine")
        write(os.path.join(h.desktop, "other.desktop"), "mine")
        write(os.path.join(h.menu, "other.desktop"), "mine")

    def test_cancel_changes_nothing_and_starts_no_second_stage(self):
        h = self.h
        before = h.snapshot()
        proc = h.start([h.installed, "-u"])
        answer_question(ANSWER_CANCEL)
        proc.wait(timeout=WAIT)
        self.assertEqual(h.snapshot(), before)
        self.assertFalse(os.path.exists(h.uninstaller))
        self.assertEqual(pids_running(h.uninstaller), [])

    def test_uninstall_from_its_shortcut_removes_the_launcher_and_nothing_else(self):
        h = self.h
        launcher_bytes = read(h.installed, "rb")
        before = h.snapshot()
        # As the desktop starts it: `gio launch` runs the entry's Exec line.
        gio = h.start(["gio", "launch", os.path.join(h.group, UNINSTALL_ENTRY)])
        answer_question(ANSWER_OK)
        wait_for("the launcher removed", lambda: not os.path.exists(h.installed)
                 and not os.path.exists(h.res) and not os.path.exists(h.group))
        wait_for("the second stage to end", lambda: not pids_running(h.uninstaller))
        gio.wait(timeout=WAIT)

        rel = lambda p: os.path.relpath(p, h.home)
        removed = {rel(h.installed), rel(h.res) + "/", rel(h.group) + "/",
                   rel(os.path.dirname(h.group)) + "/",
                   rel(os.path.join(h.desktop, DESKTOP_ENTRY)),
                   rel(os.path.join(h.group, GAME_ENTRY)),
                   rel(os.path.join(h.group, UNINSTALL_ENTRY))}
        expected = {p for p in before if p not in removed and not p.startswith(rel(h.res) + "/")}
        after = h.snapshot()
        trash = rel(h.trash) + "/"
        cache = {rel(os.path.dirname(h.uninstaller)) + "/", rel(h.uninstaller)}
        self.assertEqual({p for p in after if not p.startswith(trash)}, expected | cache)

        # The temporary uninstaller stays behind; the data folder stays with the
        # player's file in it.
        self.assertEqual(read(h.uninstaller, "rb"), launcher_bytes)
        self.assertEqual(sorted(os.listdir(h.data)), ["notes.txt"])
        # Shortcuts, res and the menu folders went to the trash; the launcher did not.
        trashed = tree(os.path.join(h.trash, "files"))
        for name in (DESKTOP_ENTRY, GAME_ENTRY, UNINSTALL_ENTRY, "res/", "res/systemset.ini",
                     "res/uninstall.ico", GAME + "/", "Brisel/"):
            self.assertIn(name, trashed)
        self.assertNotIn("qelmar", trashed)


class RefusalTest(unittest.TestCase):
    def test_second_stage_touches_nothing_outside_the_data_folder(self):
        root = tempfile.mkdtemp(prefix="qelmar-e2e-")
        self.addCleanup(shutil.rmtree, root, True)
        h = Home(root)
        self.addCleanup(h.clean_up)
        h.run([os.path.join(BIN, "install_probe")])
        elsewhere = h.put_launcher_elsewhere("qelmar", folder="my games")
        write(os.path.join(os.path.dirname(elsewhere), "res", "save.dat"), "mine")
        for launcher in (elsewhere,
                         os.path.join(h.data, "..", "..", "..", "..", "my games", "qelmar"),
                         os.path.join(h.data, ".."),
                         os.path.join(h.res, "systemset.ini")):
            before = tree(os.path.join(h.home, "my games")) | tree(h.data)
            err = h.run([os.path.join(BIN, "qelmar"), "-u", launcher])
            self.assertIn("refused", err, launcher)
            self.assertEqual(tree(os.path.join(h.home, "my games")) | tree(h.data), before,
                             launcher)


def main():
    global BIN, DISPLAY
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    xvfb, DISPLAY = start_xvfb()
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=WAIT)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
