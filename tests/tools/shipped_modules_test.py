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
from crashreports.pe_image import COFF_SYMBOL_SIZE, PeImage  # noqa: E402

store = None
full_images = []


def shipped_of(full):
    return os.path.join(os.path.dirname(full), "shipped", os.path.basename(full))


def symbol_names(image):
    """The names in the image's COFF symbol table (GNU ld keeps it in the full image)."""
    header = image.pe.FILE_HEADER
    data = image.pe.__data__
    strings_start = header.PointerToSymbolTable + header.NumberOfSymbols * COFF_SYMBOL_SIZE
    names = []
    index = 0
    while index < header.NumberOfSymbols:
        entry = data[header.PointerToSymbolTable + index * COFF_SYMBOL_SIZE:][:COFF_SYMBOL_SIZE]
        if entry[:4] == b"\0\0\0\0":
            offset = strings_start + int.from_bytes(entry[4:8], "little")
            names.append(bytes(data[offset:data.find(b"\0", offset)]))
        else:
            names.append(bytes(entry[:8]).rstrip(b"\0"))
        index += 1 + entry[17]  # the auxiliary records that follow it
    return names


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


    def test_the_add_on_ships_at_most_a_megabyte(self):
        # It is loaded into every browser frame's process: it weighs what it needs.
        add_ons = [full for full in full_images if os.path.basename(full) == "tablinx.dll"]
        if not add_ons:
            self.skipTest("this tree ships no add-on")
        for full in add_ons:
            self.assertLessEqual(os.path.getsize(shipped_of(full)), 1 << 20)

    def test_no_module_links_the_standard_librarys_locales_or_streams(self):
        # std::locale's first use builds every facet, and linking it brings in the code of
        # all of them (some 400 KB); the streams need it. Names from the full image: the
        # shipped one has none. Mangled, with the i686 leading underscore or without.
        for full in full_images:
            with self.subTest(module=os.path.basename(full)):
                found = sorted({name.decode("ascii", "replace") for name in symbol_names(PeImage(full))
                                if b"ZNSt6locale" in name or b"ZNSt8ios_base" in name})
                self.assertEqual(found[:5], [], "%d such names" % len(found))

if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    # STORE and the full images, then any case names: tools/test-summary's command that runs
    # one case alone adds its name after the entry's own arguments.
    store = sys.argv.pop(1)
    full_images = [argument for argument in sys.argv[1:] if os.path.isfile(argument)]
    unittest.main(argv=[sys.argv[0]] + [argument for argument in sys.argv[1:] if argument not in full_images],
                  verbosity=2)
