#!/usr/bin/python3
"""The self-update between real launcher processes, on either edition.

    update_handover_e2e.py --edition linux|windows --bin DIR --key PRIVATE.pem
                           [--spawn spawn_job.exe] [-v]

A launcher (1.0.0.0) asks a real interface server on loopback, downloads the
second build of the same program (2.0.0.0, signed with the test key), starts it
with "-d", which replaces the installed launcher and starts it; that one finds
itself current. The Windows edition runs under Wine (WINEPREFIX from the
environment); its command lines are set exactly with spawn_job.exe, which also
waits for every process of the chain. On Linux the harness becomes a subreaper
and waits for the chain's process group.
"""

import argparse
import ctypes
import glob
import hashlib
import json
import os
import re
import select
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
SERVER = os.path.join(ROOT, "tools", "demo_site", "interface_server.py")
SIGN = os.path.join(ROOT, "tools", "demo_site", "sign.sh")
RULE = "=" * 21
ARGS = None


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


class Edition:
    """Where the launcher keeps its files and how its processes are run."""

    def __init__(self, work):
        self.work = work
        self.windows = ARGS.edition == "windows"
        self.exe = ".exe" if self.windows else ""
        self.env = dict(os.environ)
        if self.windows:
            prefix = os.environ["WINEPREFIX"]
            users = [d for d in glob.glob(os.path.join(prefix, "drive_c", "users", "*"))
                     if os.path.basename(d) != "Public"]
            assert len(users) == 1, users
            self.appdata = os.path.join(users[0], "AppData", "Roaming")
            self.drive_c = os.path.join(prefix, "drive_c")
        else:
            # Blanks in every launcher path.
            self.appdata = os.path.join(work, "data home")
            self.env["XDG_DATA_HOME"] = self.appdata
            self.env["HOME"] = os.path.join(work, "home")
            os.makedirs(self.env["HOME"], exist_ok=True)
            libc = ctypes.CDLL(None, use_errno=True)
            PR_SET_CHILD_SUBREAPER = 36
            if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
                raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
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
        """Runs `program` with the command line `line` (None: none of its own) and waits
        for it and every launcher process it starts. ("exit", code of the first process),
        ("killed", None) once a file matching `kill_glob` appeared, or ("timeout", None)."""
        if self.windows:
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
        # Linux: the words of the line are the arguments; the launcher joins them again.
        args = [program] + ([line] if line else [])
        proc = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        group = proc.pid
        deadline = time.monotonic() + timeout
        outcome, first = None, None
        while True:
            if outcome is None and kill_glob and glob.glob(glob.escape(kill_glob[:-1]) + "*"):
                os.killpg(group, signal.SIGKILL)
                outcome = "killed"
            if outcome is None and time.monotonic() > deadline:
                os.killpg(group, signal.SIGKILL)
                outcome = "timeout"
            try:
                pid, status = os.waitpid(-group, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                time.sleep(0.0002 if kill_glob else 0.01)
                continue
            if pid == proc.pid:
                first = os.waitstatus_to_exitcode(status)
                proc.returncode = first
        return (outcome, None) if outcome else ("exit", first)


class Server:
    def __init__(self, work):
        self.files = os.path.join(work, "files")
        os.makedirs(self.files)
        log = open(os.path.join(work, "server.log"), "ab")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", "-u", SERVER, "--port", "0", "--files", self.files],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log,
            start_new_session=True)
        log.close()
        line = b""
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and not line.endswith(b"\n"):
            if select.select([self.proc.stdout], [], [], 0.2)[0]:
                byte = os.read(self.proc.stdout.fileno(), 1)
                if not byte:
                    break
                line += byte
        m = re.fullmatch(rb"listening on (http://[\d.]+:\d+)\n", line)
        if not m:
            self.stop()
            raise RuntimeError("the interface server did not start: %r" % line)
        self.url = m.group(1).decode()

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


class HandOver(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qelmar-update-e2e-")
        cls.ed = Edition(cls.work)
        cls.server = Server(cls.work)
        cls.ed.env["QELMAR_API_URL"] = cls.server.url
        cls.v1 = read(os.path.join(ARGS.bin, "qelmar" + cls.ed.exe))
        cls.v2 = read(os.path.join(ARGS.bin, "qelmar_v2" + cls.ed.exe))
        assert cls.v1 and cls.v2 and cls.v1 != cls.v2
        cls.server.offer(cls.ed.name, cls.v2)
        cls.download = "%s/download/%s" % (cls.server.url, cls.ed.name)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        ed = self.ed
        shutil.rmtree(os.path.join(ed.appdata, "plenk"), ignore_errors=True)
        shutil.rmtree(ed.cache, ignore_errors=True)
        os.makedirs(os.path.join(ed.data, "res"))
        self.install(ed.installed, self.v1)

    def install(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o755)

    def check_lines(self, version, reply="-1"):
        lines = ["%s/clientversion.php?g=somu&v=%s" % (self.server.url, version),
                 "Http QueryInfoStatusCode:200", "Server response check version msg:" + reply]
        if reply == "-1":
            lines += ["Finish Update.", RULE]
        return lines

    def download_lines(self, url):
        return ["ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
                "Content length:%d" % len(self.v2), "Finish download,file size=%d" % len(self.v2),
                "Finish download,file md5=" + md5(self.v2)]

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
                self.setUp()
                self.server.configure({"current_version": "2.0.0.0",
                                       "launcher_file": ed.name})
                self.assertEqual(ed.run(start), ("exit", 0))
                self.assertEqual(
                    log_messages(ed.log),
                    self.check_lines("1.0.0.0", self.download) +
                    self.download_lines(self.download) + self.success_lines() +
                    self.check_lines("2.0.0.0"))
                self.assertTrue(read(ed.installed) == self.v2, "installed launcher not replaced")
                self.assertEqual(read(elsewhere), self.v1)
                # The restarted launcher's set-up removed the temporary one.
                self.assertFalse(os.path.exists(ed.temp))
                self.assertEqual(self.server.checks(), ["1.0.0.0", "2.0.0.0"])
                self.assertEqual(glob.glob(ed.installed + ".tmp-*"), [])

    def test_bad_signature_hands_over_nothing(self):
        ed = self.ed
        for variant, reason in (("badsig", "the signature does not match"),
                                ("nosig", "no signature: status 404")):
            with self.subTest(variant=variant):
                self.setUp()
                self.server.configure({"current_version": "2.0.0.0", "launcher_file": ed.name,
                                       "download_variant": variant})
                url = "%s/download/%s/%s" % (self.server.url, variant, ed.name)
                self.assertEqual(ed.run(ed.installed), ("exit", 0))
                self.assertEqual(
                    log_messages(ed.log),
                    self.check_lines("1.0.0.0", url) + self.download_lines(url) +
                    ["ERROR!Signature check failed,no hand-over:" + reason])
                self.assertTrue(read(ed.installed) == self.v1, "installed launcher changed")
                self.assertFalse(os.path.exists(ed.temp))
                self.assertEqual(self.server.checks(), ["1.0.0.0"])  # nothing was started

    def start_b(self, line, kill_glob=None):
        """Runs the new launcher from the update cache folder with `line`."""
        ed = self.ed
        self.install(ed.temp, self.v2)
        return ed.run(ed.temp, line, kill_glob=kill_glob)

    def test_hand_over_command_lines(self):
        ed = self.ed
        n = ed.native
        blank = os.path.join(ed.data, "my qelmar" + ed.exe)
        missing = os.path.join(ed.data, "missing", ed.name)
        outside = os.path.join(self.work, "outside", ed.name)
        normal = self.check_lines("2.0.0.0")  # the new launcher's own normal start
        cases = [
            ("just -d: a normal start", "-d", None, normal),
            ("a target with blanks", "-d " + n(blank), blank, self.success_lines() + normal),
            ("a letter where the blank belongs", "-dX" + n(ed.installed), ed.installed,
             self.success_lines() + normal),
            ("a target in a missing folder", "-d " + n(missing), None,
             ["Update failure.Error Code:3", RULE] + normal),
            ("a target outside the data folder", "-d " + n(outside), None,
             ["Update failure.Target not in data folder:" + n(outside), RULE] + normal),
        ]
        for name, line, replaced, lines in cases:
            with self.subTest(name):
                self.setUp()
                self.install(outside, self.v1)
                self.server.configure({"body": "-1"})
                self.assertEqual(self.start_b(line), ("exit", 0))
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
        self.setUp()
        self.install(ed.temp, big)
        outcome = ed.run(ed.temp, "-d " + ed.native(ed.installed),
                         kill_glob=ed.installed + ".tmp-*")
        self.assertEqual(outcome, ("killed", None))
        self.assertTrue(read(ed.installed) == self.v1, "the installed launcher was damaged")
        self.assertEqual(log_messages(ed.log), [])
        # And it still runs.
        self.server.configure({"body": "-1"})
        self.assertEqual(ed.run(ed.installed), ("exit", 0))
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
