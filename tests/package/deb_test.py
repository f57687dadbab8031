#!/usr/bin/env python3
"""The Debian package of the Linux edition: built by CPack from the build tree, it must
carry the launcher (still with its version block after stripping), a valid menu entry
that starts it, the menu icon, the manual page, copyright and changelog, and the
libraries it needs as dependencies; lintian finds nothing wrong with it, and the same
tree always makes the same package."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def run(argv, **kw):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kw).stdout


def section(binary, name, folder):
    out = os.path.join(folder, os.path.basename(binary) + name)
    subprocess.run(["objcopy", "--dump-section", "%s=%s" % (name, out), binary, os.devnull],
                   check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


class DebPackageTest(unittest.TestCase):
    @classmethod
    def make_package(cls, name):
        out = os.path.join(cls.tmp, name)
        env = dict(os.environ)
        env.pop("SOURCE_DATE_EPOCH", None)
        run(["cpack", "-G", "DEB", "-B", out, "--config",
             os.path.join(ARGS.build, "CPackConfig.cmake")], env=env)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        return os.path.join(out, debs[0])

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="qelmar-deb-")
        cls.deb = cls.make_package("out")
        cls.root = os.path.join(cls.tmp, "root")
        run(["dpkg-deb", "-x", cls.deb, cls.root])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def test_control_fields(self):
        field = lambda name: run(["dpkg-deb", "-f", self.deb, name]).strip()
        self.assertEqual(field("Package"), "qelmar")
        self.assertEqual(field("Version"), "1.0.0.0")
        self.assertEqual(field("Architecture"), "amd64")
        self.assertEqual(field("Section"), "games")
        depends = field("Depends")
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libcurl4", "libssl3"):
            self.assertRegex(depends, r"(^|, )%s( |,|$)" % library.replace(".", r"\."))
        description = field("Description").splitlines()
        self.assertEqual(description[0], "launcher of the browser game Qelmar")
        self.assertGreater(len(description), 3)
        self.assertEqual(os.path.basename(self.deb), "qelmar_1.0.0.0_amd64.deb")

    def test_files(self):
        files = sorted(os.path.relpath(os.path.join(d, f), self.root)
                       for d, _, names in os.walk(self.root) for f in names)
        self.assertEqual(files, ["usr/games/qelmar", "usr/share/applications/qelmar.desktop",
                                 "usr/share/doc/qelmar/changelog.gz",
                                 "usr/share/doc/qelmar/copyright",
                                 "usr/share/icons/hicolor/48x48/apps/qelmar.png",
                                 "usr/share/man/man6/qelmar.6.gz"])
        launcher = os.path.join(self.root, "usr/games/qelmar")
        self.assertTrue(os.access(launcher, os.X_OK))
        with open(os.path.join(self.root, "usr/share/icons/hicolor/48x48/apps/qelmar.png"),
                  "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # Every file and folder belongs to root and is readable by all.
        listing = run(["dpkg-deb", "-c", self.deb]).splitlines()
        for line in listing:
            mode, owner = line.split()[:2]
            self.assertEqual(owner, "root/root", line)
            self.assertIn(mode, ("drwxr-xr-x", "-rw-r--r--", "-rwxr-xr-x"), line)

    def test_changelog_and_manual_page(self):
        changelog = os.path.join(self.root, "usr/share/doc/qelmar/changelog.gz")
        parsed = run(["dpkg-parsechangelog", "-l", changelog, "-SVersion"]).strip()
        self.assertEqual(parsed, "1.0.0.0")
        manual = subprocess.run(["man", "--warnings", "-l", "-Tutf8",
                                 os.path.join(self.root, "usr/share/man/man6/qelmar.6.gz")],
                                capture_output=True, text=True, env=dict(os.environ, LANG="C.UTF-8"))
        self.assertEqual(manual.returncode, 0, manual.stderr)
        self.assertEqual(manual.stderr, "")
        self.assertIn("qelmar - launcher of the browser game Qelmar", manual.stdout)

    def test_launcher_keeps_its_version_block(self):
        # Stripping must not take the block the installed-copy rule reads.
        launcher = os.path.join(self.root, "usr/games/qelmar")
        built = os.path.join(ARGS.build, "bin", "qelmar")
        self.assertEqual(section(launcher, ".qelmar_version", self.tmp),
                         section(built, ".qelmar_version", self.tmp))
        self.assertLess(os.path.getsize(launcher), os.path.getsize(built))

    def test_menu_entry(self):
        entry = os.path.join(self.root, "usr/share/applications/qelmar.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn("Exec=/usr/games/qelmar", lines)
        self.assertIn("Icon=qelmar", lines)
        self.assertIn("Name=Qelmar极速登录器", lines)

    def test_lintian_finds_nothing(self):
        result = subprocess.run(["lintian", "--no-tag-display-limit", self.deb],
                                capture_output=True, text=True)
        found = [line for line in result.stdout.splitlines()
                 if line.startswith(("E:", "W:"))]
        self.assertEqual(found, [], result.stdout + result.stderr)
        self.assertNotIn("error", result.stderr.lower(), result.stderr)

    def test_the_same_tree_makes_the_same_package(self):
        again = self.make_package("again")
        with open(self.deb, "rb") as a, open(again, "rb") as b:
            self.assertTrue(a.read() == b.read(), "the two packages differ")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Linux build folder")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
