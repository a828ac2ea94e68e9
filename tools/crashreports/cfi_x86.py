"""One step up a 32-bit stack with the DWARF call-frame information of a module's image:
the FDE of the function at the instruction pointer, from .eh_frame (the i686 runtime
unwinds C++ exceptions with it) or .debug_frame, decoded by pyelftools into its table of
rules, and the row in force at the instruction applied to the registers.

pyelftools parses every entry of a section when asked for all of them, a few
milliseconds each; an image has thousands (GNU ld keeps a CIE per object). So the FDEs'
address ranges are indexed here from their headers, and pyelftools parses only the FDE
that a frame needs (CallFrameInfo._parse_entry_at, which it uses for each entry itself).
"""

import bisect
import io
import struct

from elftools.common.exceptions import DWARFError, ELFError
from elftools.construct import ConstructError
from elftools.dwarf.callframe import CallFrameInfo, RegisterRule
from elftools.dwarf.structs import DWARFStructs

# DWARF register numbers of i386.
REGISTERS = ("eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "eip")
NONVOLATILE = ("ebx", "ebp", "esi", "edi")

# Pointer encodings (DW_EH_PE_*): the low four bits give the format, 0x70 the base.
ENCODING_FORMATS = {0x0: "<I", 0x2: "<H", 0x3: "<I", 0x4: "<Q", 0xA: "<h", 0xB: "<i", 0xC: "<q"}
ENCODING_ABSOLUTE, ENCODING_PC_RELATIVE = 0x00, 0x10
ENCODING_OMIT = 0xFF
LEB128_FORMATS = (0x1, 0x9)


class FrameTable:
    """The FDEs of one image's .eh_frame and .debug_frame, by address."""

    def __init__(self, image):
        self._ranges = []  # (start, end, CallFrameInfo, offset), by start
        for name, for_eh_frame in ((".eh_frame", True), (".debug_frame", False)):
            section = image.section(name)
            if section is None:
                continue
            address = image.image_base + section.rva
            parser = CallFrameInfo(io.BytesIO(section.data), len(section.data), address,
                                   DWARFStructs(little_endian=True, dwarf_format=32, address_size=4),
                                   for_eh_frame=for_eh_frame)
            self._ranges += [(start, end, parser, offset)
                             for start, end, offset in _fde_ranges(section.data, address, for_eh_frame)]
        self._ranges.sort(key=lambda item: item[0])
        self._starts = [item[0] for item in self._ranges]
        self._decoded = {}

    def rules_at(self, address):
        """The row of rules in force at address (an image address), or None."""
        index = bisect.bisect_right(self._starts, address) - 1
        if index < 0 or address >= self._ranges[index][1]:
            return None
        _, _, parser, offset = self._ranges[index]
        key = (id(parser), offset)
        if key not in self._decoded:
            try:
                fde = parser._parse_entry_at(offset)
                self._decoded[key] = (fde.get_decoded().table, fde.cie["return_address_register"])
            except (ELFError, DWARFError, ConstructError, AssertionError, KeyError, ValueError):
                self._decoded[key] = None
        if self._decoded[key] is None:
            return None
        table, return_register = self._decoded[key]
        row = None
        for candidate in table:
            if candidate["pc"] > address:
                break
            row = candidate
        return None if row is None else (row, return_register)


def unwind(dump, module, image, table, registers, faulting):
    """The caller's registers, or None where the rules do not take this frame up."""
    eip = registers["eip"]
    # A return address can be the first byte after a function that ends in a call.
    lookup = eip if faulting else eip - 1
    found = table.rules_at(image.image_base + lookup - module.base)
    if found is None:
        return None
    row, return_register = found
    cfa_rule = row["cfa"]
    if cfa_rule.expr is not None or cfa_rule.reg is None or not 0 <= cfa_rule.reg < len(REGISTERS) - 1:
        return None
    base = registers.get(REGISTERS[cfa_rule.reg])
    if base is None:
        return None
    cfa = (base + cfa_rule.offset) & 0xFFFFFFFF
    caller = {name: registers[name] for name in NONVOLATILE if name in registers}
    for number, rule in row.items():
        if not isinstance(number, int) or number >= len(REGISTERS):
            continue
        value = _apply(dump, rule, cfa, registers)
        name = REGISTERS[number]
        if value is None:
            caller.pop(name, None)
        else:
            caller[name] = value
    if return_register >= len(REGISTERS) or REGISTERS[return_register] not in caller:
        return None
    caller["eip"] = caller.pop(REGISTERS[return_register])
    caller["esp"] = cfa  # the stack pointer before the call is the CFA, by definition
    return caller


def _apply(dump, rule, cfa, registers):
    if rule.type == RegisterRule.OFFSET:
        return dump.read_pointer((cfa + rule.arg) & 0xFFFFFFFF)
    if rule.type == RegisterRule.VAL_OFFSET:
        return (cfa + rule.arg) & 0xFFFFFFFF
    if rule.type == RegisterRule.REGISTER and 0 <= rule.arg < len(REGISTERS):
        return registers.get(REGISTERS[rule.arg])
    if rule.type == RegisterRule.SAME_VALUE:
        return None  # handled by keeping the nonvolatile registers; others stay unknown
    return None  # undefined, or a DWARF expression


def _fde_ranges(data, section_address, for_eh_frame):
    """(start, end, offset) of each FDE in a call-frame section, read from the headers."""
    encodings = {}  # a CIE's offset: the encoding of its FDEs' addresses
    offset = 0
    while offset + 8 <= len(data):
        length, cie_id = struct.unpack_from("<II", data, offset)
        end = offset + 4 + length
        if length == 0 or length == 0xFFFFFFFF or end > len(data):
            # A terminator, or the 64-bit format, which no i686 image uses.
            offset += 4 if length == 0 else len(data)
            continue
        is_cie = cie_id == 0 if for_eh_frame else cie_id == 0xFFFFFFFF
        if is_cie:
            encodings[offset] = _fde_encoding(data, offset + 8, end, for_eh_frame)
        else:
            cie_offset = offset + 4 - cie_id if for_eh_frame else cie_id
            encoding = encodings.get(cie_offset, ENCODING_OMIT)
            start = _read_encoded(data, offset + 8, encoding, section_address)
            size = _read_encoded(data, offset + 8 + _encoded_size(encoding), encoding & 0x0F, 0)
            if start is not None and size is not None:
                yield start, start + size, offset
        offset = end


def _fde_encoding(data, position, end, for_eh_frame):
    """The encoding of the FDE addresses a CIE announces ("R" in its augmentation)."""
    try:
        version = data[position]
        augmentation_end = data.index(b"\0", position + 1, end)
        augmentation = data[position + 1:augmentation_end].decode("ascii")
        position = augmentation_end + 1
        if version >= 4:
            position += 2  # address and segment selector sizes
        position = _skip_leb128(data, position)  # code alignment
        position = _skip_leb128(data, position)  # data alignment
        position = position + 1 if version == 1 else _skip_leb128(data, position)  # return address
        if not for_eh_frame or not augmentation:
            return ENCODING_ABSOLUTE
        if not augmentation.startswith("z"):
            return ENCODING_OMIT
        position = _skip_leb128(data, position)
        for letter in augmentation[1:]:
            if letter == "R":
                return data[position]
            if letter == "P":
                personality_encoding = data[position]
                if personality_encoding & 0x0F in LEB128_FORMATS:
                    position = _skip_leb128(data, position + 1)
                else:
                    position += 1 + _encoded_size(personality_encoding)
            elif letter == "L":
                position += 1
        return ENCODING_ABSOLUTE
    except (IndexError, ValueError, UnicodeDecodeError):
        return ENCODING_OMIT


def _encoded_size(encoding):
    layout = ENCODING_FORMATS.get(encoding & 0x0F)
    return struct.calcsize(layout) if layout else 0


def _read_encoded(data, position, encoding, section_address):
    layout = ENCODING_FORMATS.get(encoding & 0x0F)
    application = encoding & 0x70
    if encoding == ENCODING_OMIT or layout is None or position + struct.calcsize(layout) > len(data):
        return None
    (value,) = struct.unpack_from(layout, data, position)
    if application == ENCODING_PC_RELATIVE:
        value += section_address + position
    elif application != ENCODING_ABSOLUTE:
        return None
    return value & 0xFFFFFFFF


def _skip_leb128(data, position):
    while data[position] & 0x80:
        position += 1
    return position + 1
