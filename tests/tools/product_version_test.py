#!/usr/bin/env python3
"""The product version's short text as configuring the build writes it, for versions of
every shape: product.sh's VANTREL_VERSION (which the demo and the bench record as the
installed version) and ProductVersion.h's PRODUCT_VERSION_TEXT (which the code names as
its own version) both leave out the build and the revision as the code does for any file's
version (FileVersionTest.cpp holds the same shapes)."""

import os
import re
import subprocess
import tempfile
import unittest

PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FIXTURE = os.path.join(PROJECT, "tests", "tools", "product_version")
TOOLCHAIN = os.path.join(PROJECT, "cmake", "toolchain-x86_64-w64-mingw32.cmake")

SHAPES = [
    ("11.0.25.0", "11.0.25"),
    ("11.0.0.0", "11.0"),
    ("11.0.0.3", "11.0.0.3"),
    ("11.0.25.3", "11.0.25.3"),
    ("12.10.0.0", "12.10"),
    ("65535.65535.65535.65535", "65535.65535.65535.65535"),
]


class ProductVersionText(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._temporary = tempfile.TemporaryDirectory(prefix="product-version-test-")
        cls.build = cls._temporary.name

    @classmethod
    def tearDownClass(cls):
        cls._temporary.cleanup()

    def configure(self, version):
        # One build tree for every version: the compiler is found once, and each run
        # configures the version again.
        run = subprocess.run(["cmake", "-S", FIXTURE, "-B", self.build, "-G", "Ninja",
                              "-DCMAKE_TOOLCHAIN_FILE=" + TOOLCHAIN, "-DVERSION=" + version],
                             capture_output=True, text=True)
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)

    def read(self, name, pattern):
        with open(os.path.join(self.build, name), encoding="utf-8") as file:
            found = re.findall(pattern, file.read(), re.MULTILINE)
        self.assertEqual(1, len(found), name)
        return found[0]

    def test_leaves_out_a_zero_build_and_revision_from_the_end(self):
        for version, text in SHAPES:
            with self.subTest(version=version):
                self.configure(version)
                self.assertEqual(text, self.read("product.sh", r"^VANTREL_VERSION='(.*)'$"))
                self.assertEqual(text, self.read(os.path.join("product-version", "ProductVersion.h"),
                                                 r'^#define PRODUCT_VERSION_TEXT "(.*)"$'))


if __name__ == "__main__":
    unittest.main(verbosity=2)
