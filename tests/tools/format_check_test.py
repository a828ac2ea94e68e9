#!/usr/bin/env python3
"""tools/format-check in throw-away repositories that hold a copy of it and the project's
.clang-format: which files it checks (changed since the upstream branch, or in the last
commit without one, with uncommitted and untracked ones; all of them with --all), that it
fails naming an unformatted one, and that --fix leaves them formatted."""

import os
import shutil
import subprocess
import tempfile
import unittest

PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FORMATTED = "int f()\n{\n    return 1;\n}\n"
UNFORMATTED = "int f(){return 1;}\n"


def git(folder, *arguments):
    subprocess.run(["git", "-C", folder, "-c", "user.name=t", "-c", "user.email=t@t", *arguments],
                   check=True, capture_output=True)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
        file.write(text)


def check(folder, *options):
    return subprocess.run([os.path.join(folder, "tools", "format-check"), *options],
                          capture_output=True, text=True)


class FormatCheck(unittest.TestCase):
    def setUp(self):
        self._temporary = tempfile.TemporaryDirectory(prefix="format-check-test-")
        self.origin = os.path.join(self._temporary.name, "origin")
        os.makedirs(os.path.join(self.origin, "tools"))
        shutil.copy(os.path.join(PROJECT, "tools", "format-check"), os.path.join(self.origin, "tools"))
        shutil.copy(os.path.join(PROJECT, ".clang-format"), self.origin)
        git(self.origin, "init", "-q", "-b", "main")
        # An old file that was never formatted, which only --all looks at.
        write(self.origin, "old.cpp", UNFORMATTED)
        git(self.origin, "add", "-A")
        git(self.origin, "commit", "-q", "-m", "first")

    def tearDown(self):
        self._temporary.cleanup()

    def test_checks_what_changed_since_the_upstream_branch_and_fixes_it(self):
        clone = os.path.join(self._temporary.name, "clone")
        git(self._temporary.name, "clone", "-q", self.origin, clone)
        self.assertEqual(0, check(clone).returncode, "nothing changed since the upstream branch")
        write(clone, "committed.cpp", UNFORMATTED)
        git(clone, "add", "committed.cpp")
        git(clone, "commit", "-q", "-m", "second")
        write(clone, "later.cpp", UNFORMATTED)
        git(clone, "add", "later.cpp")
        git(clone, "commit", "-q", "-m", "third")
        write(clone, "untracked.h", UNFORMATTED)
        write(clone, "good.cpp", FORMATTED)

        run = check(clone)
        self.assertEqual(1, run.returncode)
        for name in ("committed.cpp", "later.cpp", "untracked.h"):
            self.assertIn(name, run.stdout + run.stderr)
        self.assertNotIn("old.cpp", run.stdout + run.stderr)
        self.assertNotIn("good.cpp", run.stdout + run.stderr)

        self.assertEqual(0, check(clone, "--fix").returncode)
        self.assertEqual(0, check(clone).returncode)
        with open(os.path.join(clone, "committed.cpp"), encoding="utf-8") as file:
            self.assertEqual(FORMATTED, file.read())
        self.assertEqual(1, check(clone, "--all").returncode, "old.cpp is still unformatted")

    def test_without_an_upstream_checks_the_last_commit_and_uncommitted_changes(self):
        write(self.origin, "second.cpp", UNFORMATTED)
        git(self.origin, "add", "second.cpp")
        git(self.origin, "commit", "-q", "-m", "second")
        run = check(self.origin)
        self.assertEqual(1, run.returncode)
        self.assertIn("second.cpp", run.stdout + run.stderr)
        self.assertNotIn("old.cpp", run.stdout + run.stderr)

        write(self.origin, "second.cpp", FORMATTED)
        git(self.origin, "commit", "-q", "-am", "formatted")
        self.assertEqual(0, check(self.origin).returncode)
        write(self.origin, "old.cpp", "int g(){return 2;}\n")
        run = check(self.origin)
        self.assertEqual(1, run.returncode, "an uncommitted change is checked")
        self.assertIn("old.cpp", run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
