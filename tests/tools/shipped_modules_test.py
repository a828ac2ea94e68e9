#!/usr/bin/python3
"""What a build tree ships (cmake/SymbolStore.cmake, ship_module): each shipped module, in
shipped/ beside its target file, carries neither debug information nor a COFF symbol table,
and the symbol store finds the full image of that very build from the shipped file's key.

  shipped_modules_test.py STORE FULL_IMAGE...

FULL_IMAGE is a shipped module's target file; its shipped file is shipped/<name> beside it."""

import filecmp
import os
import sys
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
from crashreports import symbol_store  # noqa: E402
from crashreports.pe_image import PeImage  # noqa: E402

store = None
full_images = []


def shipped_of(full):
    return os.path.join(os.path.dirname(full), "shipped", os.path.basename(full))


def has_debug_sections(image):
    return any(section.name.startswith((".debug_", ".zdebug_")) for section in image.sections)


class ShippedModules(unittest.TestCase):
    def test_shipped_module_has_no_symbol_table_and_no_debug_information(self):
        for full in full_images:
            with self.subTest(module=os.path.basename(full)):
                image = PeImage(shipped_of(full))
                header = image.pe.FILE_HEADER
                self.assertEqual((header.PointerToSymbolTable, header.NumberOfSymbols), (0, 0))
                self.assertFalse(has_debug_sections(image))

    def test_store_finds_the_full_image_of_the_shipped_file(self):
        for full in full_images:
            with self.subTest(module=os.path.basename(full)):
                shipped = PeImage(shipped_of(full))
                stored = symbol_store.find_image(store, os.path.basename(full),
                                                 shipped.pe.FILE_HEADER.TimeDateStamp,
                                                 shipped.pe.OPTIONAL_HEADER.SizeOfImage)
                self.assertIsNotNone(stored, "no image in %s under the shipped file's key" % store)
                self.assertTrue(filecmp.cmp(stored, full, shallow=False), stored)
                # What the crash analysis reads from it: the names and the DWARF.
                image = PeImage(stored)
                self.assertGreater(image.pe.FILE_HEADER.NumberOfSymbols, 0)
                self.assertTrue(has_debug_sections(image))
                # Every section the loader maps from the shipped file lies in it unchanged.
                for section in shipped.sections:
                    self.assertEqual(image.read(section.rva, len(section.data)), section.data, section.name)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    store, full_images = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
