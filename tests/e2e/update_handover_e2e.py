#!/usr/bin/python3
"""The self-update between real launcher processes, on either edition.

    update_handover_e2e.py --edition linux|windows --bin DIR --key PRIVATE.pem
                           [--spawn spawn_job.exe] [-v]

A launcher (1.0.0.0) asks a real interface server on loopback, downloads the
second build of the same program (2.0.0.0, signed with the test key), starts it
with "-d", which replaces the installed launcher and starts it; that one finds
itself current.

Linux edition: the launchers run on Xvfb with the demo web site (harness.py). A
normal start shows the login window and runs the update when the login page has
first loaded, so the test watches the windows (whose process shows which one,
and that its page appears), waits for the update log's lines, and ends the
launcher that stays (its close button, or its process group). Every launcher of
a chain keeps the first one's process group; the test process is their
subreaper, so it reaps them all and knows when none is left.

Windows edition, under Wine (WINEPREFIX from the environment): Wine's browser
control never completes a page, so a real launcher never reaches its update
there. The first launcher of a chain is update_host.exe, the update as the login
window runs it when its page has first loaded, built with the launcher's version
and resources; the launchers it hands over to are the real ones. They run without
a display, where a normal start cannot open its login window and ends at once (the
login window under Wine has tests of its own), so a chain ends with the hand-over's
own work. The command lines are set exactly with spawn_job.exe, which also waits
for every process of the chain.
"""

import argparse
import ctypes
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SIGN = os.path.join(ROOT, "tools", "demo_site", "sign.sh")
RULE = "=" * 21
ARGS = None

sys.path.insert(0, HERE)
import harness  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "tools", "demo_site"))
import launch  # noqa: E402  (tools/demo_site/launch.py)

CLOSE_BUTTON = (642, 12)   # middle of the login window's close button, in the window
CLOSE_CAPTION = "关闭提示"
CLOSE_OK = (77, 83)        # the OK button of the close question, in the box
# Bounds on waits for things that happen on their own; a launcher on a busy machine needs
# a while to bring up its window and web engine.
LIMIT = 120


def md5(data):
    return hashlib.md5(data).hexdigest()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def log_messages(path):
    """The update log's messages without their time stamps."""
    data = read(path)
    if data is None:
        return []
    text = data.decode("utf-16-le")
    parts = re.split(r"(?:^|\r\n)[ \d-]{4}-[ \d]{2}-[ \d]{2} [ \d-]{2}:[ \d-]{2}:[ \d-]{2} : \tUpdateModule\t",
                     text)
    assert parts[0] == "", repr(parts[0][:80])
    assert text.endswith("\r\n")
    parts[-1] = parts[-1][:-2]
    return parts[1:]


def become_subreaper():
    """Orphaned descendants (a launcher started by one that has ended) become this
    process's children, so that it can wait for them."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_CHILD_SUBREAPER = 36
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def program_of(pid):
    """The file a process runs (its path when it started), or None when it is gone."""
    try:
        path = os.readlink("/proc/%d/exe" % pid)
    except OSError:
        return None
    return path[:-len(" (deleted)")] if path.endswith(" (deleted)") else path


class Edition:
    """Where the launcher keeps its files and how its processes are run."""

    def __init__(self, work):
        self.work = work
        self.windows = ARGS.edition == "windows"
        self.exe = ".exe" if self.windows else ""
        self.env = dict(os.environ)
        if self.windows:
            # No display: the launchers that carry on after a hand-over end at once.
            self.env.pop("DISPLAY", None)
            self.env.pop("WAYLAND_DISPLAY", None)
            prefix = os.environ["WINEPREFIX"]
            users = [d for d in glob.glob(os.path.join(prefix, "drive_c", "users", "*"))
                     if os.path.basename(d) != "Public"]
            assert len(users) == 1, users
            self.appdata = os.path.join(users[0], "AppData", "Roaming")
            self.drive_c = os.path.join(prefix, "drive_c")
        else:
            # Blanks in every launcher path (XDG_DATA_HOME of the sessions).
            self.appdata = os.path.join(work, "data home")
        self.sep = "\\" if self.windows else "/"
        self.data = os.path.join(self.appdata, "plenk", "somu")
        self.log = os.path.join(self.data, "res", "update.log")
        self.cache = os.path.join(self.appdata, "cache")
        self.temp = os.path.join(self.cache, "zrsomutmp.exe")
        self.name = "qelmar" + self.exe
        self.installed = os.path.join(self.data, self.name)

    def native(self, path):
        """The path as the launcher sees it."""
        if not self.windows:
            return path
        if path.startswith(self.drive_c + os.sep):
            return "C:\\" + path[len(self.drive_c) + 1:].replace("/", "\\")
        return "Z:" + path.replace("/", "\\")

    def run(self, program, line=None, kill_glob=None, timeout=60):
        """Windows edition: runs `program` with the command line `line` (None: none of its
        own) and waits for it and every launcher process it starts. ("exit", code of the
        first process), ("killed", None) once a file matching `kill_glob` appeared, or
        ("timeout", None)."""
        assert self.windows
        env = dict(self.env)
        env.pop("QELMAR_SPAWN_LINE", None)
        if line is not None:
            env["QELMAR_SPAWN_LINE"] = line
        cmd = ["wine", ARGS.spawn, str(timeout * 1000), self.native(program)]
        if kill_glob:
            cmd.append(self.native(kill_glob))
        out = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=timeout + 60).stdout.decode(errors="replace")
        m = re.search(r"^(exit (\d+)|killed|timeout)\s*$", out, re.M)
        assert m, "spawn_job said %r" % out
        if m.group(2) is not None:
            return "exit", int(m.group(2))
        return m.group(1), None


class Chain:
    """Linux edition: a launcher started by the test on the session's X server, and every
    process it starts (the launchers it hands over to, their web engine's processes),
    which all keep its process group."""

    def __init__(self, session, name, program, line=None, env=None):
        self.s = session
        # The words of the line are the arguments; the launcher joins them again.
        self.proc = session.start(name, [program] + ([line] if line else []), env)
        self.group = self.proc.pid
        self.exits = {}  # pid -> exit code of every process of the group reaped so far

    def reap(self):
        """Collects the ended processes of the group; False once none is left."""
        while True:
            try:
                pid, status = os.waitpid(-self.group, os.WNOHANG)
            except ChildProcessError:
                self.proc.popen.poll()
                return False
            if pid == 0:
                return True
            code = os.waitstatus_to_exitcode(status)
            self.exits[pid] = code
            if pid == self.proc.pid:
                self.proc.popen.returncode = code

    def first_exit(self, timeout=LIMIT):
        """The exit code of the process the test started, once it has ended."""
        self.s.wait_until(lambda: (self.reap(), self.proc.popen.poll() is not None)[1],
                          "%s to end" % self.proc.name, timeout)
        return self.proc.popen.returncode

    def launchers(self):
        """(pid, program) of the running launchers of the group: its processes that do not
        run a program of the system (the web engine's)."""
        self.reap()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            # After the name: state, ppid, pgrp.
            if int(fields[2]) != self.group or fields[0] == "Z":
                continue
            path = program_of(int(entry))
            if path and not path.startswith("/usr/"):
                found.append((int(entry), path))
        return found

    def login_window(self, program, timeout=LIMIT):
        """The login window of the launcher that runs `program`: (window, pid)."""
        found, others = [], []

        def shown():
            self.reap()
            others.clear()
            for win in self.s.windows(harness.LOGIN_TITLE):
                out = self.s.run_x(["xprop", "-id", str(win.id), "_NET_WM_PID"], check=False)
                m = re.search(r"= (\d+)", out)
                owner = program_of(int(m.group(1))) if m else None
                if owner == program:
                    found.append((win, int(m.group(1))))
                    return True
                others.append(owner)
            return False
        try:
            self.s.wait_until(shown, "a login window of %s" % program, timeout)
        except harness.HarnessError as e:
            raise AssertionError("%s; login windows of: %r" % (e, others))
        return found[0]

    def login_page(self, program, timeout=LIMIT):
        """The login window of the launcher that runs `program`, once its page shows."""
        win, pid = self.login_window(program, timeout)
        self.s.wait_until(lambda: harness.page_shown(self.s.screenshot(), win.refresh()),
                          "the login page of %s to show" % program, timeout)
        return win, pid

    def wait_log(self, path, lines, timeout=LIMIT):
        """Waits until the update log holds exactly `lines`."""
        seen = []

        def complete():
            self.reap()
            seen[:] = [log_messages(path)]
            return seen[0] == lines
        try:
            self.s.wait_until(complete, "the update log's %d lines" % len(lines), timeout)
        except harness.HarnessError as e:
            raise AssertionError("%s\nlog: %r\nwanted: %r" % (e, seen[0], lines))

    def close(self, win):
        """Closes the login window as a player does: close button, then OK."""
        self.s.click(win.x + CLOSE_BUTTON[0], win.y + CLOSE_BUTTON[1])
        box = self.s.find_window(CLOSE_CAPTION, LIMIT)
        self.s.click(box.x + CLOSE_OK[0], box.y + CLOSE_OK[1])

    def wait_gone(self, timeout=LIMIT):
        """Waits until no process of the group is left."""
        self.s.wait_until(lambda: not self.reap(), "every process of %s to end" % self.proc.name,
                          timeout)

    def end(self):
        """Ends every process of the group and waits for them."""
        try:
            os.killpg(self.group, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.wait_gone()

    def kill_when(self, pattern, timeout=LIMIT):
        """Ends the group as soon as a file matching `pattern` exists: "killed", or "exit"
        when the group ended first, or "timeout"."""
        deadline = time.monotonic() + timeout
        while True:
            if glob.glob(pattern):
                self.end()
                return "killed"
            if not self.reap():
                return "exit"
            if time.monotonic() > deadline:
                self.end()
                return "timeout"
            time.sleep(0.0002)


class Server:
    def __init__(self, work):
        self.files = os.path.join(work, "files")
        os.makedirs(self.files)
        with open(os.path.join(work, "server.log"), "ab") as log:
            self.proc, self.url = launch.start_server(
                "interface_server.py", ["--files", self.files], stderr=log, new_session=True)

    def offer(self, name, data):
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(data)
        subprocess.run(["bash", SIGN, "sign", ARGS.key, path], check=True,
                       stdout=subprocess.DEVNULL)

    def configure(self, config):
        req = urllib.request.Request(self.url + "/_control/reset", data=b"", method="POST")
        urllib.request.urlopen(req, timeout=10).read()
        req = urllib.request.Request(self.url + "/_control/config",
                                     data=json.dumps(config).encode(), method="POST")
        urllib.request.urlopen(req, timeout=10).read()

    def checks(self):
        with urllib.request.urlopen(self.url + "/_control/requests", timeout=10) as r:
            return [e["v"] for e in json.load(r) if e["kind"] == "check"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class HandOver(harness.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qelmar-update-e2e-")
        cls.ed = Edition(cls.work)
        if not cls.ed.windows:
            become_subreaper()
        cls.server = Server(cls.work)
        cls.ed.env["QELMAR_API_URL"] = cls.server.url
        cls.v1 = read(os.path.join(ARGS.bin, "qelmar" + cls.ed.exe))
        cls.v2 = read(os.path.join(ARGS.bin, "qelmar_v2" + cls.ed.exe))
        # Windows: the first launcher of a chain (see the module's description).
        cls.host = read(os.path.join(ARGS.bin, "update_host.exe")) if cls.ed.windows else None
        cls.host_v2 = read(os.path.join(ARGS.bin, "update_host_v2.exe")) if cls.ed.windows else None
        assert cls.v1 and cls.v2 and cls.v1 != cls.v2
        cls.server.offer(cls.ed.name, cls.v2)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.runs = 0
        self.api = self.server.url  # the interface server as the launchers know it
        if not self.ed.windows:
            # Xvfb and the demo web site (its login page); the launchers' data in a folder
            # with a blank in its name, and the test's own interface server.
            self.s = self.session()
            self.s.env["XDG_DATA_HOME"] = self.ed.appdata
            self.s.env["QELMAR_API_URL"] = self.server.url
        self.reset()

    def reset(self):
        """A data folder holding the installed launcher 1.0.0.0, no update cache."""
        ed = self.ed
        shutil.rmtree(os.path.join(ed.appdata, "plenk"), ignore_errors=True)
        shutil.rmtree(ed.cache, ignore_errors=True)
        os.makedirs(os.path.join(ed.data, "res"))
        self.install(ed.installed, self.v1)

    def first_launcher(self, host=None):
        """Windows edition: the update host, as the first launcher of a chain."""
        path = os.path.join(self.work, "first", "update_host.exe")
        self.install(path, host or self.host)
        return path

    def temporary_launchers(self):
        """The temporary launchers left in the update cache folder's download folders."""
        return glob.glob(os.path.join(glob.escape(self.ed.cache), "zrsomutmp-*", "zrsomutmp.exe"))

    def install(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o755)

    def chain(self, program, line=None, api=None):
        """Linux edition: starts a launcher on the session's X server."""
        self.runs += 1
        env = {"QELMAR_API_URL": api} if api else None
        return Chain(self.s, "launcher-%d" % self.runs, program, line, env)

    def check_lines(self, version, reply="-1"):
        lines = ["%s/clientversion.php?g=somu&v=%s" % (self.api, version),
                 "Http QueryInfoStatusCode:200", "Server response check version msg:" + reply]
        if reply == "-1":
            lines += ["Finish Update.", RULE]
        return lines

    def download_lines(self, url, data=None):
        data = data or self.v2
        return ["ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
                "Content length:%d" % len(data), "Finish download,file size=%d" % len(data),
                "Finish download,file md5=" + md5(data)]

    def success_lines(self):
        return ["Finish download,current file md5=" + md5(self.v2),
                "Update success.Current Version:2.0.0.0", RULE]

    def test_update_runs_through_three_processes(self):
        ed = self.ed
        elsewhere = os.path.join(self.work, "elsewhere", ed.name)
        self.install(elsewhere, self.v1)
        # Started from the installed copy (the shortcuts' case), and from a copy outside
        # the data folder, which updates the installed copy and not itself.
        for start in (ed.installed, elsewhere):
            with self.subTest(start=start):
                self.reset()
                self.server.configure({"current_version": "2.0.0.0",
                                       "launcher_file": ed.name})
                if ed.windows:
                    self.install(start, self.host)
                    download = "%s/download/%s" % (self.api, ed.name)
                    expected = (self.check_lines("1.0.0.0", download) +
                                self.download_lines(download) + self.success_lines())
                    self.assertEqual(ed.run(start), ("exit", 0))
                else:
                    expected = self.linux_update_chain(start)
                self.assertEqual(log_messages(ed.log), expected)
                self.assertTrue(read(ed.installed) == self.v2, "installed launcher not replaced")
                first = self.host if ed.windows and start == elsewhere else self.v1
                self.assertTrue(read(elsewhere) == first, "the copy elsewhere changed")
                if ed.windows:
                    self.assertEqual(self.server.checks(), ["1.0.0.0"])
                else:
                    # The restarted launcher's set-up removed the temporary one.
                    self.assertEqual(self.temporary_launchers(), [])
                    self.assertEqual(glob.glob(os.path.join(glob.escape(ed.cache), "zrsomutmp*")), [])
                    self.assertEqual(self.server.checks(), ["1.0.0.0", "2.0.0.0"])
                self.assertEqual(glob.glob(ed.installed + ".tmp-*"), [])

    def linux_update_chain(self, start):
        """Runs the update from the login window of the launcher at `start` to the login
        window of the updated installed launcher, which the player then closes; the
        update log's lines."""
        ed = self.ed
        # A's check is held until the test has seen A's window: A ends right after it.
        gate = harness.GatedSite(self.server.url, ["/clientversion.php"])
        self.addCleanup(gate.close)
        self.api = gate.url
        download = "%s/download/%s" % (self.api, ed.name)
        expected = (self.check_lines("1.0.0.0", download) + self.download_lines(download) +
                    self.success_lines() + self.check_lines("2.0.0.0"))
        a = self.chain(start, api=gate.url)
        win, pid = a.login_window(start)
        self.assertEqual(pid, a.proc.pid)
        # Its page has loaded and asks for the check, which waits at the gate.
        self.s.wait_until(gate.held.is_set, "the first check", LIMIT)
        self.s.screenshot("a-checking")
        self.assertEqual(log_messages(ed.log), expected[:1])
        gate.open()
        # A downloads, starts B and ends; B replaces the installed launcher and starts C,
        # whose own check finds it current.
        a.wait_log(ed.log, expected)
        self.assertEqual(a.first_exit(), 0)
        win, c = a.login_page(ed.installed)
        self.s.screenshot("c-login-page")
        self.assertNotEqual(c, a.proc.pid)
        self.assertEqual(a.launchers(), [(c, ed.installed)])
        a.close(win)
        a.wait_gone()
        self.assertEqual(a.exits.get(c), 0)
        return expected

    def test_bad_signature_hands_over_nothing(self):
        ed = self.ed
        for variant, reason in (("badsig", "the signature does not match"),
                                ("nosig", "no signature: status 404")):
            with self.subTest(variant=variant):
                self.reset()
                self.server.configure({"current_version": "2.0.0.0", "launcher_file": ed.name,
                                       "download_variant": variant})
                url = "%s/download/%s/%s" % (self.api, variant, ed.name)
                expected = (self.check_lines("1.0.0.0", url) + self.download_lines(url) +
                            ["ERROR!Signature check failed,no hand-over:" + reason])
                if ed.windows:
                    self.assertEqual(ed.run(self.first_launcher()), ("exit", 0))
                else:
                    self.login_goes_on(expected)
                self.assertEqual(log_messages(ed.log), expected)
                self.assertTrue(read(ed.installed) == self.v1, "installed launcher changed")
                self.assertEqual(self.temporary_launchers(), [])
                self.assertEqual(self.server.checks(), ["1.0.0.0"])  # nothing was started

    def login_goes_on(self, expected):
        """The installed launcher, started, logs `expected` and goes on with the login: its
        page shows, and no other launcher runs."""
        ed = self.ed
        a = self.chain(ed.installed)
        a.wait_log(ed.log, expected)
        _, pid = a.login_page(ed.installed)
        self.assertEqual(pid, a.proc.pid)
        self.assertEqual(a.launchers(), [(pid, ed.installed)])
        a.end()

    def test_older_launcher_is_not_handed_over(self):
        """A correctly signed launcher older than the running one is refused: logged as a
        failed download, nothing installed or started, and the login goes on."""
        ed = self.ed
        older = "older" + ed.exe
        self.server.offer(older, self.v1)
        self.server.configure({"current_version": "3.0.0.0", "launcher_file": older})
        url = "%s/download/%s" % (self.api, older)
        expected = (self.check_lines("2.0.0.0", url) + self.download_lines(url, self.v1) +
                    ["ERROR!Version check failed,no hand-over:downloaded 1.0.0.0, running 2.0.0.0"])
        if ed.windows:
            self.assertEqual(ed.run(self.first_launcher(self.host_v2)), ("exit", 0))
            kept = self.v1
        else:
            self.install(ed.installed, self.v2)
            kept = self.v2
            self.login_goes_on(expected)
        self.assertEqual(log_messages(ed.log), expected)
        self.assertTrue(read(ed.installed) == kept, "installed launcher changed")
        self.assertEqual(self.temporary_launchers(), [])
        self.assertEqual(self.server.checks(), ["2.0.0.0"])  # nothing was started

    def test_hand_over_command_lines(self):
        ed = self.ed
        n = ed.native
        blank = os.path.join(ed.data, "my qelmar" + ed.exe)
        missing = os.path.join(ed.data, "missing", ed.name)
        outside = os.path.join(self.work, "outside", ed.name)
        # The new launcher's own normal start (without a display on Windows it ends before
        # any page could load).
        normal = [] if ed.windows else self.check_lines("2.0.0.0")
        # (name, command line, the file replaced, the log, the launcher that carries on)
        cases = [
            ("just -d: a normal start", "-d", None, normal, ed.temp),
            ("a target with blanks", "-d " + n(blank), blank, self.success_lines() + normal,
             blank),
            ("a letter where the blank belongs", "-dX" + n(ed.installed), ed.installed,
             self.success_lines() + normal, ed.installed),
            ("a target in a folder below the data folder", "-d " + n(missing), None,
             ["Update failure.Target not in data folder:" + n(missing), RULE] + normal, ed.temp),
            ("a target outside the data folder", "-d " + n(outside), None,
             ["Update failure.Target not in data folder:" + n(outside), RULE] + normal,
             ed.temp),
        ]
        for name, line, replaced, lines, runs_on in cases:
            with self.subTest(name):
                self.reset()
                self.install(outside, self.v1)
                self.server.configure({"body": "-1"})
                self.install(ed.temp, self.v2)
                if ed.windows:
                    self.assertEqual(ed.run(ed.temp, line), ("exit", 0))
                else:
                    b = self.chain(ed.temp, line)
                    b.wait_log(ed.log, lines)
                    # The launcher that carries on shows the login window and its page:
                    # the new one started from the replaced file, or the temporary one.
                    win, pid = b.login_page(runs_on)
                    self.assertEqual(b.launchers(), [(pid, runs_on)])
                    if runs_on == ed.temp:
                        self.assertEqual(pid, b.proc.pid)
                    else:
                        self.assertEqual(b.first_exit(), 0)
                    b.end()
                self.assertEqual(log_messages(ed.log), lines)
                if replaced:
                    self.assertTrue(read(replaced) == self.v2)
                if replaced != ed.installed:
                    self.assertTrue(read(ed.installed) == self.v1)
                self.assertEqual(read(outside), self.v1)
                self.assertFalse(os.path.exists(missing))

    def test_killing_the_copy_leaves_a_working_launcher(self):
        ed = self.ed
        # A new launcher large enough that its copy takes a while (trailing bytes do not
        # stop a program from running).
        big = self.v2 + bytes(256 << 20)
        self.install(ed.temp, big)
        line = "-d " + ed.native(ed.installed)
        if ed.windows:
            outcome = ed.run(ed.temp, line, kill_glob=ed.installed + ".tmp-*")[0]
        else:
            outcome = self.chain(ed.temp, line).kill_when(glob.escape(ed.installed) + ".tmp-*")
        self.assertEqual(outcome, "killed")
        self.assertTrue(read(ed.installed) == self.v1, "the installed launcher was damaged")
        self.assertEqual(log_messages(ed.log), [])
        # And it still runs.
        self.server.configure({"body": "-1"})
        if ed.windows:
            self.assertEqual(ed.run(ed.installed), ("exit", 0))
            self.assertEqual(log_messages(ed.log), [])
        else:
            a = self.chain(ed.installed)
            a.wait_log(ed.log, self.check_lines("1.0.0.0"))
            win, pid = a.login_page(ed.installed)
            self.assertEqual(pid, a.proc.pid)
            a.end()
            self.assertEqual(log_messages(ed.log), self.check_lines("1.0.0.0"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--edition", choices=["linux", "windows"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--spawn")
    ARGS, rest = parser.parse_known_args()
    if ARGS.edition == "windows" and not ARGS.spawn:
        parser.error("--spawn is needed for the Windows edition")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
