#!/usr/bin/python3
"""The symbol store (tools/crashreports/symbol_store.py and tools/symbol-store) on small
DLLs linked here with the 64-bit mingw-w64 compiler: two builds of one module that differ
in a constant. Each build is also stripped, as the build ships it, and the stripped copies
get fixed stamps so that keys are known."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import pefile  # noqa: E402
from crashreports import symbol_store  # noqa: E402

TRIPLE = "x86_64-w64-mingw32"
SHIPPED_STAMP = 0x6A1B2C3D
fixtures = None


def link_and_strip(folder, build, value):
    """A build of probe.dll in folder/<build>/ with its debug information, and its copy
    stripped into folder/<build>/shipped/ and stamped SHIPPED_STAMP."""
    build_folder = os.path.join(folder, build)
    os.makedirs(os.path.join(build_folder, "shipped"))
    source = os.path.join(build_folder, "probe.c")
    with open(source, "w", encoding="ascii") as file:
        file.write("__declspec(dllexport) int Probe(void) { return %d; }\n" % value)
    full = os.path.join(build_folder, "probe.dll")
    shipped = os.path.join(build_folder, "shipped", "probe.dll")
    subprocess.run([TRIPLE + "-gcc", "-shared", "-g", "-o", full, source], check=True)
    subprocess.run([TRIPLE + "-objcopy", "--strip-all", "--long-section-names", "disable", full, shipped], check=True)
    image = pefile.PE(shipped)
    image.FILE_HEADER.TimeDateStamp = SHIPPED_STAMP
    stamped = image.write()
    image.close()
    with open(shipped, "wb") as file:
        file.write(stamped)
    return {"full": full, "shipped": shipped, "size": size_of_image(shipped)}


def size_of_image(path):
    image = pefile.PE(path, fast_load=True)
    try:
        return image.OPTIONAL_HEADER.SizeOfImage
    finally:
        image.close()


def setUpModule():
    global fixtures
    folder = tempfile.mkdtemp(prefix="symbol-store-fixtures-")
    fixtures = {"folder": folder,
                "a": link_and_strip(folder, "a", 1),
                "b": link_and_strip(folder, "b", 2)}


def tearDownModule():
    shutil.rmtree(fixtures["folder"])


class ImageKey(unittest.TestCase):
    def test_stamp_is_eight_upper_case_digits_size_unpadded_and_the_name_in_lower_case(self):
        for name, stamp, size, key in [
                ("tablinx.dll", 0x5F3A1B2C, 0x2A000, "tablinx.dll/5F3A1B2C2A000/tablinx.dll"),
                ("enrolix.exe", 0x1A, 0x1000, "enrolix.exe/0000001A1000/enrolix.exe"),
                ("Crash_Demo.EXE", 0xFFFFFFFF, 0xABC, "crash_demo.exe/FFFFFFFFABC/crash_demo.exe")]:
            with self.subTest(name=name):
                self.assertEqual(symbol_store.image_key(name, stamp, size), key)

    def test_refuses_a_path_for_a_name(self):
        for name in ["", "bin/tablinx.dll", "C:\\bin\\tablinx.dll", ".."]:
            with self.subTest(name=name), self.assertRaises(ValueError):
                symbol_store.image_key(name, 1, 0x1000)


class Store(unittest.TestCase):
    def setUp(self):
        self._store = tempfile.TemporaryDirectory(prefix="symbol-store-test-")
        self.store = self._store.name
        self.addCleanup(self._store.cleanup)

    def add(self, shipped_build, full_build=None, shipped_only=False):
        shipped = fixtures[shipped_build]["shipped"]
        full = None if shipped_only else fixtures[full_build or shipped_build]["full"]
        return symbol_store.add_image(self.store, shipped, full)

    def stored_files(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.store)
                      for folder, _, names in os.walk(self.store) for name in names)

    def test_full_image_is_filed_under_the_shipped_files_key_and_found_by_any_case(self):
        size = fixtures["a"]["size"]
        key = self.add("a")
        self.assertEqual(key, "probe.dll/%08X%X/probe.dll" % (SHIPPED_STAMP, size))
        self.assertEqual(self.stored_files(), [key])
        for name in ["probe.dll", "PROBE.DLL", "Probe.Dll"]:
            with self.subTest(name=name):
                path = symbol_store.find_image(self.store, name, SHIPPED_STAMP, size)
                self.assertIsNotNone(path)
                self.assertTrue(filecmp.cmp(path, fixtures["a"]["full"], shallow=False))

    def test_finds_nothing_for_another_stamp_size_or_name(self):
        self.add("a")
        size = fixtures["a"]["size"]
        for name, stamp, size in [("probe.dll", SHIPPED_STAMP + 1, size), ("probe.dll", SHIPPED_STAMP, size + 0x1000),
                                  ("probe.exe", SHIPPED_STAMP, size)]:
            with self.subTest(name=name, stamp=stamp, size=size):
                self.assertIsNone(symbol_store.find_image(self.store, name, stamp, size))
        self.assertIsNone(symbol_store.find_image(os.path.join(self.store, "absent"), "probe.dll", SHIPPED_STAMP,
                                                  size))

    def test_adding_the_same_build_again_changes_nothing(self):
        key = self.add("a")
        self.assertEqual(self.add("a"), key)
        self.assertEqual(self.stored_files(), [key])

    def test_shipped_file_on_its_own_is_its_own_full_image(self):
        key = self.add("b", shipped_only=True)
        self.assertTrue(filecmp.cmp(os.path.join(self.store, key), fixtures["b"]["shipped"], shallow=False))

    def test_refuses_another_build_under_a_key_already_taken(self):
        self.assertEqual(fixtures["a"]["size"], fixtures["b"]["size"], "the fixture needs builds of one size")
        key = self.add("a")
        with self.assertRaisesRegex(symbol_store.SymbolStoreError, "another image is stored under " + key):
            self.add("b")
        self.assertTrue(filecmp.cmp(os.path.join(self.store, key), fixtures["a"]["full"], shallow=False))

    def test_a_writer_that_loses_the_race_for_a_key_replaces_nothing(self):
        key = self.add("a")
        # The other build looked before the first one's image was in place.
        with mock.patch.object(symbol_store, "find_image", return_value=None), \
                self.assertRaises(symbol_store.SymbolStoreError):
            self.add("b")
        self.assertTrue(filecmp.cmp(os.path.join(self.store, key), fixtures["a"]["full"], shallow=False))
        self.assertEqual(self.stored_files(), [key])

    def test_writers_whose_names_differ_only_in_case_race_for_one_key(self):
        key = self.add("a")
        other_case = os.path.join(self.store + "-upper", "PROBE.DLL")
        os.makedirs(os.path.dirname(other_case))
        self.addCleanup(shutil.rmtree, os.path.dirname(other_case))
        shutil.copyfile(fixtures["b"]["shipped"], other_case)
        # The second writer looked before the first one's image was in place.
        with mock.patch.object(symbol_store, "find_image", return_value=None), \
                self.assertRaises(symbol_store.SymbolStoreError):
            symbol_store.add_image(self.store, other_case, fixtures["b"]["full"])
        self.assertEqual(self.stored_files(), [key])

    def test_refuses_an_image_cut_short_and_then_files_the_whole_one(self):
        cut_folder = tempfile.mkdtemp(prefix="symbol-store-cut-")
        self.addCleanup(shutil.rmtree, cut_folder)
        cut = os.path.join(cut_folder, "probe.dll")
        image = pefile.PE(fixtures["a"]["full"], fast_load=True)
        headers_size = image.OPTIONAL_HEADER.SizeOfHeaders
        image.close()
        with open(fixtures["a"]["full"], "rb") as whole, open(cut, "wb") as file:
            file.write(whole.read(headers_size))  # the headers and the section table, no section's bytes
        with self.assertRaisesRegex(symbol_store.SymbolStoreError, "cut short"):
            symbol_store.add_image(self.store, fixtures["a"]["shipped"], cut)
        self.assertEqual(self.stored_files(), [])
        self.assertEqual(self.add("a"), "probe.dll/%08X%X/probe.dll" % (SHIPPED_STAMP, fixtures["a"]["size"]))

    def test_refuses_a_full_image_of_another_build(self):
        for shipped, full in [("a", "b"), ("b", "a")]:
            with self.subTest(shipped=shipped, full=full):
                with self.assertRaisesRegex(symbol_store.SymbolStoreError, "are different builds: their sections at"):
                    self.add(shipped, full)
                self.assertEqual(self.stored_files(), [])

    def test_refuses_a_file_that_is_no_pe_image(self):
        with self.assertRaisesRegex(symbol_store.SymbolStoreError, "not a readable PE image"):
            symbol_store.add_image(self.store, os.path.abspath(__file__))


class Command(unittest.TestCase):
    def run_tool(self, *arguments):
        return subprocess.run([os.path.join(TOOLS, "symbol-store"), *arguments], capture_output=True, text=True)

    def test_add_and_find(self):
        with tempfile.TemporaryDirectory(prefix="symbol-store-test-") as store:
            a, b = fixtures["a"], fixtures["b"]
            stamp, size = "%08x" % SHIPPED_STAMP, "%x" % a["size"]
            added = self.run_tool("add", store, a["shipped"], a["full"])
            self.assertEqual(added.returncode, 0, added.stderr)
            path = os.path.join(store, "probe.dll", "%08X%X" % (SHIPPED_STAMP, a["size"]), "probe.dll")
            self.assertEqual(added.stdout, "%s -> %s\n" % (a["full"], path))

            refused = self.run_tool("add", store, b["shipped"], b["full"])
            self.assertEqual(refused.returncode, 1)
            self.assertIn("symbol-store: refused: another image is stored under", refused.stderr)

            found = self.run_tool("find", store, "PROBE.DLL", stamp, size)
            self.assertEqual((found.returncode, found.stdout), (0, path + "\n"))
            missing = self.run_tool("find", store, "probe.dll", "0x1", size)
            self.assertEqual((missing.returncode, missing.stdout), (1, ""))
            self.assertIn("holds no probe.dll with stamp 00000001", missing.stderr)
            self.assertEqual(self.run_tool("find", store, "probe.dll", "stamp", size).returncode, 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
