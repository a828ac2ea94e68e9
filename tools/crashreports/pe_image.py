"""A module's image file as the stack walkers see it: its preferred base, its sections by
their full names (GNU ld writes names longer than eight characters, such as .eh_frame and
the DWARF sections, into the COFF string table), its code, and its bytes by RVA.
"""

import struct

import pefile

SECTION_EXECUTES = 0x20000000
COFF_SYMBOL_SIZE = 18
COFF_SYMBOL = struct.Struct("<8sIhHBB")  # name, value, section number, type, storage class, aux count
COFF_EXTERNAL, COFF_STATIC = 2, 3


class ImageError(Exception):
    """The image file cannot be read as a PE."""


class Section:
    def __init__(self, name, rva, size, data, executes):
        self.name = name
        self.rva = rva
        self.size = size
        self.data = data  # the bytes in the file; the rest up to size is zero when loaded
        self.executes = executes

    def contains(self, rva):
        return self.rva <= rva < self.rva + self.size


class PeImage:
    def __init__(self, path):
        try:
            self.pe = pefile.PE(path, fast_load=True)
        except (OSError, pefile.PEFormatError) as error:
            raise ImageError("%s: %s" % (path, error)) from error
        self.path = path
        self._code_symbols = None
        self.image_base = self.pe.OPTIONAL_HEADER.ImageBase
        self.is_64_bit = self.pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
        strings = self._string_table()
        self.sections = [
            Section(self._full_name(section.Name, strings), section.VirtualAddress,
                    max(section.Misc_VirtualSize, section.SizeOfRawData), section.get_data(),
                    bool(section.Characteristics & SECTION_EXECUTES))
            for section in self.pe.sections
        ]

    def section(self, name):
        return next((section for section in self.sections if section.name == name), None)

    def section_at(self, rva):
        return next((section for section in self.sections if section.contains(rva)), None)

    def is_code(self, rva):
        section = self.section_at(rva)
        return section is not None and section.executes

    def read(self, rva, size):
        """The loaded image's bytes at rva, or None outside its sections."""
        section = self.section_at(rva)
        if section is None or rva + size > section.rva + section.size:
            return None
        offset = rva - section.rva
        data = section.data[offset:offset + size]
        return data + bytes(size - len(data))

    def code_symbols(self):
        """The COFF symbol table's names of code, as sorted (rva, name) pairs: what names a
        function that has no line information, such as an assembly thunk. Empty for an
        image stripped of its symbols. Names are as the table holds them (mangled, and with
        the leading underscore of i686). The start of each object file's code is there with
        the name "": code after it but before a named symbol has no name of its own."""
        if self._code_symbols is None:
            self._code_symbols = sorted(self._read_code_symbols())
        return self._code_symbols

    def _read_code_symbols(self):
        header = self.pe.FILE_HEADER
        data, strings = self.pe.__data__, self._string_table()
        offset = header.PointerToSymbolTable
        end = offset + header.NumberOfSymbols * COFF_SYMBOL_SIZE
        if not offset or end > len(data):
            return
        while offset < end:
            raw_name, value, section_number, _, storage_class, aux_count = COFF_SYMBOL.unpack_from(data, offset)
            offset += COFF_SYMBOL_SIZE * (1 + aux_count)
            if storage_class not in (COFF_EXTERNAL, COFF_STATIC) or not 0 < section_number <= len(self.sections):
                continue
            section = self.sections[section_number - 1]
            if not section.executes:
                continue
            name = self._symbol_name(raw_name, strings)
            # An object's section symbol (".text", with an auxiliary record) bounds the code before it.
            if aux_count or not name or name.startswith("."):
                yield section.rva + value, ""
            else:
                yield section.rva + value, name

    @staticmethod
    def _symbol_name(raw_name, strings):
        if raw_name[:4] == b"\0\0\0\0":
            offset = int.from_bytes(raw_name[4:], "little")
            end = strings.find(b"\0", offset)
            return strings[offset:end].decode("ascii", errors="replace") if 4 <= offset < end else None
        return raw_name.rstrip(b"\0").decode("ascii", errors="replace")

    def _string_table(self):
        header = self.pe.FILE_HEADER
        if not header.PointerToSymbolTable:
            return b""
        start = header.PointerToSymbolTable + header.NumberOfSymbols * COFF_SYMBOL_SIZE
        data = self.pe.__data__
        if start + 4 > len(data):
            return b""
        size = int.from_bytes(data[start:start + 4], "little")
        return bytes(data[start:start + size])

    @staticmethod
    def _full_name(raw_name, strings):
        name = raw_name.rstrip(b"\0").decode("ascii", errors="replace")
        if name.startswith("/") and name[1:].isdigit():
            offset = int(name[1:])
            end = strings.find(b"\0", offset)
            if 0 <= offset < len(strings) and end > offset:
                return strings[offset:end].decode("ascii", errors="replace")
        return name
